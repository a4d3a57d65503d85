#!/usr/bin/env python3
"""The structure check fails on each kind of fault, in a small tree of its own."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")


class StructureCheck(unittest.TestCase):
    def run_check(self, libraries, files):
        """libraries: (name, folder, links, sources); files: path -> text. Returns (exit code, output).
        A link that names no library of the tree (SDL2::SDL2) stands for an outside library."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            targets = os.path.join(root, "targets.tsv")
            with open(targets, "w", encoding="utf-8") as f:
                for name, folder, links, sources in libraries:
                    f.write(f"{name}\tSTATIC_LIBRARY\t{os.path.join(root, folder)}\t{';'.join(links)}\t"
                            f"{';'.join(sources)}\n")
            r = subprocess.run([sys.executable, SCRIPT, "--root", root, "--targets", targets,
                                "--baseline", os.path.join(root, "none.txt")],
                               capture_output=True, text=True, check=False)
            return r.returncode, r.stdout + r.stderr

    # engine_core below engine_root in one folder, engine_files beside them.
    BASE = {
        "engine/core/core.h": "#pragma once\n",
        "engine/core/core.cpp": '#include "engine/core/core.h"\n',
        "engine/core/root.h": '#pragma once\n#include "engine/core/core.h"\n',
        "engine/core/root.cpp": '#include "engine/core/root.h"\n',
        "engine/files/files.h": "#pragma once\n",
        "engine/files/files.cpp": '#include "engine/files/files.h"\n',
    }

    def libs(self, core_links=(), root_links=("engine_core",)):
        return [("engine_core", "engine/core", list(core_links), ["core.cpp"]),
                ("engine_root", "engine/core", list(root_links), ["root.cpp"]),
                ("engine_files", "engine/files", [], ["files.cpp"])]

    def test_a_tree_that_keeps_the_rules_passes(self):
        code, out = self.run_check(self.libs(), self.BASE)
        self.assertEqual(code, 0, out)

    def test_each_fault_fails_and_is_named(self):
        cases = [
            ("an include of a library not linked",
             self.libs(), {"engine/core/root.cpp": '#include "engine/core/root.h"\n#include "engine/files/files.h"\n'},
             "INCLUDE WITHOUT LINK: engine_root includes a header of engine_files"),
            ("an include that points up inside one folder",
             self.libs(core_links=("engine_root",), root_links=()),
             {"engine/core/core.cpp": '#include "engine/core/core.h"\n#include "engine/core/root.h"\n',
              "engine/core/root.h": "#pragma once\n"},
             "UPWARD EDGE at link level: engine_core (engine/core) -> engine_root (engine/core)"),
            ("an include that points up a layer",
             self.libs() + [("platform_sys", "platform", ["engine_files"], ["sys.cpp"])],
             {"platform/sys.cpp": '#include "engine/files/files.h"\n'},
             "UPWARD EDGE at include level: platform_sys (platform) -> engine_files (engine/files)"),
            ("a headless library that reaches SDL through what it links",
             self.libs() + [("platform_window", "platform", ["SDL2::SDL2"], ["window.cpp"]),
                            ("link", "link", ["platform_window"], ["link.cpp"])],
             {"platform/window.cpp": "", "link/link.cpp": ""},
             "NOT HEADLESS: link (link) links SDL2::SDL2 through platform_window"),
            ("a headless library that links graphics itself",
             self.libs() + [("server", "server", ["OpenGL::GL"], ["server.cpp"])], {"server/server.cpp": ""},
             "NOT HEADLESS: server (server) links OpenGL::GL"),
            ("two libraries of one folder in no order",
             self.libs() + [("files_a", "engine/files", [], ["a.cpp"])], {"engine/files/a.cpp": ""},
             "UNORDERED FOLDER engine/files/"),
        ]
        for what, libraries, extra, message in cases:
            with self.subTest(what):
                code, out = self.run_check(libraries, {**self.BASE, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
