#!/usr/bin/env python3
"""Counts how the world, the actor, the stage and the versus mode are changed
from outside: the calls of their setters (methods named Set*) made from a
folder other than the one that declares them, and the public methods each of
the big classes declares itself.

Runs clang-query over the compile commands CMake writes (see
scripts/count_globals.py); product sources only: tests/, bench/ and fuzz/ are
left out. A class's parts are the objects its accessors hand out.

    python3 scripts/count_setters.py build [--jobs 3] [--list]
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = ("tests/", "bench/", "fuzz/", "build", "Testing/")

OWNERS = {
    "GameWorld": ["GameWorld", "WorldSession", "WorldTimers", "WorldActions", "WorldDrops", "TalkFocus",
                  "InterfaceState", "WorldTuning", "WorldSettings", "WorldLimits", "WorldNotice", "WorldInput"],
    "Actor": ["Actor", "ActorIdentity", "ActorMotion", "ActorEquipment", "ActorPresentation", "ActorCombat",
              "ActorPlayerSide"],
    "Stage": ["Stage", "StageCast", "StageControl", "StageRegions", "StageMarks", "StageLook", "StageHud"],
    "GameMode": ["GameMode"],
}
PUBLIC_OF = ["GameWorld", "Actor", "Stage", "NetGameWorld"]


def names(classes):
    return ", ".join('"%s"' % c for c in classes)


MATCHERS = {}
for owner, classes in OWNERS.items():
    MATCHERS["setter " + owner] = ('cxxMemberCallExpr(callee(cxxMethodDecl(matchesName("::Set[A-Z][A-Za-z0-9]*$"), '
                                   "ofClass(hasAnyName(%s))).bind(\"decl\")))" % names(classes))
for cls in PUBLIC_OF:
    MATCHERS["public " + cls] = ('cxxMethodDecl(isPublic(), ofClass(hasName("%s")), unless(isImplicit()), '
                                 "unless(cxxConstructorDecl()), unless(cxxDestructorDecl()), "
                                 "unless(hasOverloadedOperatorName(\"=\")))" % cls)

END = re.compile(r"^\d+ match(es)?\.$")
LOC = re.compile(r"^(/[^:]+):(\d+):(\d+): note: \"(root|decl)\" binds here")


def product_path(path):
    rel = os.path.relpath(os.path.realpath(path), ROOT)
    if rel.startswith("..") or rel.startswith(SKIP):
        return None
    return rel


def run_one(build, entry):
    cmd = ["clang-query", "-p", build, entry["file"], "-c", "set output diag"]
    for matcher in MATCHERS.values():
        cmd += ["-c", "match " + matcher]
    res = subprocess.run(cmd, capture_output=True, text=True)
    if " error: " in res.stderr:
        print(f"warning: {entry['file']} did not parse cleanly", file=sys.stderr)
    out = set()
    kinds = list(MATCHERS)
    section = 0
    decl = None
    for line in res.stdout.splitlines():
        if END.match(line):
            section += 1
            continue
        m = LOC.match(line)
        if not m or section >= len(kinds):
            continue
        rel = product_path(m.group(1))
        kind = kinds[section]
        if m.group(4) == "decl":
            decl = rel
            continue
        if rel is None:
            continue
        if kind.startswith("setter"):
            # Inside the declaring folder a part may set its own.
            if decl is not None and os.path.dirname(decl) == os.path.dirname(rel):
                continue
            out.add((kind, rel, int(m.group(2)), int(m.group(3))))
            decl = None
        elif rel.endswith(".h"):
            out.add((kind, rel, int(m.group(2)), int(m.group(3))))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    with open(os.path.join(args.build, "compile_commands.json")) as f:
        entries = json.load(f)
    entries = [e for e in entries if not any(
        "/" + s in e["file"].replace(os.path.join(os.path.abspath(args.build), ""), "/")
        for s in ("tests/", "bench/", "fuzz/"))]
    found = set()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for part in pool.map(lambda e: run_one(args.build, e), entries):
            found |= part
    counts = {k: 0 for k in MATCHERS}
    by_file = {}
    for kind, rel, line, col in sorted(found):
        counts[kind] += 1
        if kind.startswith("setter"):
            by_file[rel] = by_file.get(rel, 0) + 1
        if args.list:
            print(f"{kind}\t{rel}:{line}:{col}")
    for kind, n in counts.items():
        print(f"{kind}: {n}")
    print("setter calls from outside: %d" % sum(n for k, n in counts.items() if k.startswith("setter")))
    for rel, n in sorted(by_file.items(), key=lambda x: -x[1])[:5]:
        print(f"  {rel}: {n}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
