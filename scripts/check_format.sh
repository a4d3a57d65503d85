#!/bin/sh
# Fails when a tracked C++ file differs from what the project's .clang-format
# makes of it, and names the files. Run from anywhere inside the tree;
# `scripts/check_format.sh --fix` rewrites them in place instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check_format: $format not found: run scripts/setup.sh" >&2
    exit 1
fi
# The tracked files; outside a git checkout, every source file but the build's.
files=$(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp' 2>/dev/null) ||
    files=$(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print)
if [ "${1:-}" = "--fix" ]; then
    printf '%s\n' $files | xargs -P "$(nproc)" -n 50 "$format" -i
    exit 0
fi
bad=$(printf '%s\n' $files | xargs -P "$(nproc)" -n 50 "$format" --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "check_format: these files differ from .clang-format (scripts/check_format.sh --fix rewrites them):" >&2
    printf '  %s\n' $bad >&2
    exit 1
fi
echo "check_format: $(printf '%s\n' $files | wc -l) files follow .clang-format"
