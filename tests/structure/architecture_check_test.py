#!/usr/bin/env python3
"""The map's check fails on claims the code does not bear out: a member named in
a class that does not declare it (though another class does), an invented
class, an invented path."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(HERE, "architecture_test.py")


class ArchitectureCheck(unittest.TestCase):
    targets = None

    def run_on(self, extra):
        with open(os.path.join(ROOT, "ARCHITECTURE.md"), encoding="utf-8") as f:
            text = f.read()
        with tempfile.NamedTemporaryFile("w", suffix=".md", encoding="utf-8", delete=False) as f:
            f.write(text + "\n" + extra + "\n")
            doc = f.name
        try:
            r = subprocess.run([sys.executable, CHECK, "--targets", self.targets, "--doc", doc],
                               capture_output=True, text=True, check=False)
        finally:
            os.unlink(doc)
        return r.returncode, r.stdout + r.stderr

    def test_the_map_as_it_stands_passes(self):
        code, out = self.run_on("")
        self.assertEqual(code, 0, out)

    def test_each_invented_claim_fails_and_is_named(self):
        cases = [
            # RequestClose is real, but it is the application's, not the stage's.
            ("`Stage::RequestClose` ends the client.", "Stage::RequestClose: Stage declares no RequestClose"),
            ("`GameWorld::PublicFields` are written by the screens.",
             "GameWorld::PublicFields: GameWorld declares no PublicFields"),
            ("`WorldDirector::Run` runs the frame.", "WorldDirector::Run: no class, struct, enum or namespace"),
            ("The frame lives in `game/world/world_director.cpp`.", "no such path: game/world/world_director.cpp"),
        ]
        for claim, message in cases:
            with self.subTest(claim):
                code, out = self.run_on(claim)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)


if __name__ == "__main__":
    ArchitectureCheck.targets = sys.argv.pop(1)
    unittest.main()
