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
import re
import sys

from clang_query import map_product, product_path, query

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

LOC = re.compile(r"^(/[^:]+):(\d+):(\d+): note: \"root\" binds here")


def run_one(build, entry):
    out = {}
    kinds = list(MATCHERS)
    lines = query(build, entry, list(MATCHERS.values()))
    for i, (section, line) in enumerate(lines):
        m = LOC.match(line)
        if not m:
            continue
        rel = product_path(m.group(1))
        if rel is None:
            continue
        text = lines[i + 1][1].strip() if i + 1 < len(lines) else ""
        out[(kinds[section], rel, int(m.group(2)))] = text
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    found = {}
    for part in map_product(args.build, args.jobs, lambda e: run_one(args.build, e)):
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
