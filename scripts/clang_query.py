"""What the counting scripts share: clang-query over the product's compile
commands. Product sources only: tests/, bench/, fuzz/ and the build tree are
left out."""
import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = ("tests/", "bench/", "fuzz/", "build", "Testing/")
END = re.compile(r"^\d+ match(es)?\.$")


def product_path(path):
    """The path relative to the tree, or None outside the product."""
    rel = os.path.relpath(os.path.realpath(path), ROOT)
    if rel.startswith("..") or rel.startswith(SKIP):
        return None
    return rel


def product_entries(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    return [e for e in entries if not any(
        "/" + s in e["file"].replace(os.path.join(os.path.abspath(build), ""), "/")
        for s in ("tests/", "bench/", "fuzz/"))]


def query(build, entry, matchers):
    """One parse, every matcher: the output lines, each paired with the index
    of the matcher whose list it stands in (each list ends with its
    "N matches." line)."""
    cmd = ["clang-query", "-p", build, entry["file"], "-c", "set output diag"]
    for matcher in matchers:
        cmd += ["-c", "match " + matcher]
    res = subprocess.run(cmd, capture_output=True, text=True)
    if " error: " in res.stderr:
        # A unit that does not parse hides what it defines: say so.
        print(f"warning: {entry['file']} did not parse cleanly", file=sys.stderr)
    section = 0
    out = []
    for line in res.stdout.splitlines():
        if END.match(line):
            section += 1
        elif section < len(matchers):
            out.append((section, line))
    return out


def map_product(build, jobs, fn):
    """fn(entry) over the product's units, `jobs` at a time."""
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        yield from pool.map(fn, product_entries(build))
