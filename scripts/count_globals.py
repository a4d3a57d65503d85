#!/usr/bin/env python3
"""Lists the mutable globals and function-local mutable statics of the product.

Runs clang-query over the compile commands CMake writes (configure with
CMAKE_EXPORT_COMPILE_COMMANDS, as scripts/configure.sh does) and keeps the
declarations that live in product sources: tests/, bench/, fuzz/ and the
build tree are left out. A variable counts as mutable unless its type is
const or it is constexpr; a const pointer or reference to something mutable
counts; static data members count as globals.

    python3 scripts/count_globals.py build [--jobs 3] [--list]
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

# A variable is frozen when its type is const, or it is an array of const;
# but a const pointer or a reference to something it may change (a handle
# table built once and held by "static T* const t = new T") is shared mutable
# state all the same, and counts.
TO_MUTABLE = ("allOf(anyOf(hasType(pointerType(pointee(unless(isConstQualified())))), "
              "hasType(referenceType(pointee(unless(isConstQualified()))))), "
              "unless(hasType(pointerType(pointee(functionType())))))")
FROZEN = ("unless(allOf(anyOf(hasType(isConstQualified()), hasType(arrayType(hasElementType(isConstQualified())))), "
          "unless(" + TO_MUTABLE + ")))")

MATCHERS = {
    "global": "varDecl(hasGlobalStorage(), unless(isStaticLocal()), unless(parmVarDecl()), "
    "unless(isConstexpr()), " + FROZEN + ", isDefinition())",
    "local static": "varDecl(isStaticLocal(), unless(isConstexpr()), " + FROZEN + ")",
}

END = re.compile(r"^\d+ match(es)?\.$")
LOC = re.compile(r"^(/[^:]+):(\d+):(\d+): note: \"root\" binds here")


def product_path(path):
    rel = os.path.relpath(os.path.realpath(path), ROOT)
    if rel.startswith("..") or rel.startswith(SKIP):
        return None
    return rel


def run_one(build, entry):
    # One parse, both matchers: each match list ends with its "N matches." line.
    cmd = ["clang-query", "-p", build, entry["file"], "-c", "set output diag"]
    for matcher in MATCHERS.values():
        cmd += ["-c", "match " + matcher]
    res = subprocess.run(cmd, capture_output=True, text=True)
    if " error: " in res.stderr:
        # A unit that does not parse hides what it defines: say so.
        print(f"warning: {entry['file']} did not parse cleanly", file=sys.stderr)
    out = {}
    kinds = list(MATCHERS)
    section = 0
    lines = res.stdout.splitlines()
    for i, line in enumerate(lines):
        if END.match(line):
            section += 1
            continue
        m = LOC.match(line)
        if not m or section >= len(kinds):
            continue
        rel = product_path(m.group(1))
        if rel is None:
            continue
        text = lines[i + 1].strip() if i + 1 < len(lines) else ""
        out[(kinds[section], rel, int(m.group(2)))] = text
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
    found = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for part in pool.map(lambda e: run_one(args.build, e), entries):
            found.update(part)
    counts = {k: 0 for k in MATCHERS}
    for (kind, rel, line), text in sorted(found.items(), key=lambda x: (x[0][0], x[0][1], x[0][2])):
        counts[kind] += 1
        if args.list:
            print(f"{kind}\t{rel}:{line}\t{text}")
    for kind, n in counts.items():
        print(f"{kind}: {n}", file=sys.stderr if args.list else sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
