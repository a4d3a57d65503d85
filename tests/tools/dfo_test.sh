#!/usr/bin/env bash
# dfo_test.sh DFO: packs a folder, lists it, extracts every entry and compares,
# and checks that missing, broken and truncated packs fail with a message.
set -euo pipefail
dfo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/Models" "$work/src/tex"
printf 'hello\n' > "$work/src/readme.txt"
head -c 20000 /dev/zero > "$work/src/Models/Box.lb3"
head -c 3000 /dev/urandom > "$work/src/tex/noise.bmp"

"$dfo" create "$work/a.dfo" "$work/src"
"$dfo" list "$work/a.dfo" > "$work/list.txt"
expected="models\\box.lb3 20000"
grep -qF "$expected" "$work/list.txt" || { echo "list lacks $expected"; cat "$work/list.txt"; exit 1; }
[ "$(wc -l < "$work/list.txt")" -eq 3 ] || { echo "wrong entry count"; exit 1; }
# Directory order is sorted by stored name.
sort -c "$work/list.txt"
grep -q '^models\\box.lb3 20000 [0-9]* 1$' "$work/list.txt" || { echo "zeros should be compressed"; exit 1; }

"$dfo" extract "$work/a.dfo" 'Models\Box.lb3' "$work/box.out"
cmp "$work/box.out" "$work/src/Models/Box.lb3"
"$dfo" extract "$work/a.dfo" 'tex\noise.bmp' > "$work/noise.out"
cmp "$work/noise.out" "$work/src/tex/noise.bmp"

"$dfo" create "$work/s.dfo" "$work/src" --store
"$dfo" list "$work/s.dfo" | awk '$4 != 0 { exit 1 }'
"$dfo" extract "$work/s.dfo" readme.txt | cmp - "$work/src/readme.txt"

expect_fail() {
  if "$@" > /dev/null 2> "$work/err"; then echo "should have failed: $*"; exit 1; fi
  [ -s "$work/err" ] || { echo "no message for: $*"; exit 1; }
}
expect_fail "$dfo" list "$work/none.dfo"
expect_fail "$dfo" extract "$work/a.dfo" missing.txt
head -c 100 "$work/a.dfo" > "$work/cut.dfo"
expect_fail "$dfo" list "$work/cut.dfo"
printf 'not a pack at all, just text' > "$work/text.dfo"
expect_fail "$dfo" list "$work/text.dfo"
# A stored entry whose record claims a size other than the bytes it stores:
# listed and extracted, it is refused; the other entries still extract.
cp "$work/s.dfo" "$work/lie.dfo"
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
dir=$(u32 "$work/lie.dfo" 8)
levels=$(u32 "$work/lie.dfo" $((dir + 8)))
dirs=$(u32 "$work/lie.dfo" $((dir + 12)))
first=$((dir + 20 + levels * 8 + dirs * 76))
# Records are sorted: models\box.lb3, readme.txt, tex\noise.bmp. Patch readme's size.
printf '\x07\x00\x00\x00' | dd of="$work/lie.dfo" bs=1 seek=$((first + 84 + 72)) conv=notrunc status=none
expect_fail "$dfo" list "$work/lie.dfo"
grep -q 'readme.txt' "$work/err" || { echo "list names no broken entry"; cat "$work/err"; exit 1; }
expect_fail "$dfo" extract "$work/lie.dfo" readme.txt "$work/lie.out"
[ ! -e "$work/lie.out" ] || { echo "a refused entry was written"; exit 1; }
"$dfo" extract "$work/lie.dfo" 'tex\noise.bmp' | cmp - "$work/src/tex/noise.bmp"

# Entry names come from the pack: a terminal escape in one is listed escaped.
mkdir -p "$work/esc"
printf 'x' > "$work/esc/$(printf 'a\033]0;owned\007b.txt')"
"$dfo" create "$work/esc.dfo" "$work/esc"
"$dfo" list "$work/esc.dfo" > "$work/esc.txt"
if LC_ALL=C grep -q "$(printf '\033')" "$work/esc.txt"; then echo "list printed a raw escape"; exit 1; fi
grep -qF 'a\x1B]0;owned\x07b.txt' "$work/esc.txt" || { echo "escaped name missing"; cat "$work/esc.txt"; exit 1; }

expect_fail "$dfo" create "$work/x.dfo" "$work/nofolder"
expect_fail "$dfo" frobnicate
echo "dfo ok"
