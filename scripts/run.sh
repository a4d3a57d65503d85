#!/usr/bin/env bash
# Installs what is missing, builds the game, writes the sample content into
# build/game/Data and starts the client (under Xvfb when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
"$root/scripts/configure.sh" release "$build" -DVH_TESTS=OFF
cmake --build "$build"
"$root/scripts/make-sample.sh" "$build"
cd "$build/game/bin"
if [ -x ./varnholt ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" ./varnholt
  fi
  exec ./varnholt
fi
# No client yet: show what the sample content holds.
for pack in ../Data/*.dfo; do
  echo "== $pack"
  ./dfo list "$pack"
done
