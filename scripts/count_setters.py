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
import os
import re
import sys

from clang_query import map_product, product_path, query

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

LOC = re.compile(r"^(/[^:]+):(\d+):(\d+): note: \"(root|decl)\" binds here")


def run_one(build, entry):
    out = set()
    kinds = list(MATCHERS)
    decl = None
    for section, line in query(build, entry, list(MATCHERS.values())):
        m = LOC.match(line)
        if not m:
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
    found = set()
    for part in map_product(args.build, args.jobs, lambda e: run_one(args.build, e)):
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
