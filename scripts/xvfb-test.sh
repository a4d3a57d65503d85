#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: Xvfb at 1024x768 in 24-bit
# colour on a free display number, stopped when the command ends. Tests that
# drive the real client window use it, with or without a desktop, so that
# their injected keys and clicks never reach a user's own windows.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "xvfb-test: Xvfb is not installed (package xvfb; scripts/setup.sh installs it)" >&2
  exit 1
fi
if ! command -v xauth >/dev/null 2>&1; then
  echo "xvfb-test: xauth is not installed (package xauth; scripts/setup.sh installs it)" >&2
  exit 1
fi
# The client must open a real window on that display, whatever the caller set.
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
unset WAYLAND_DISPLAY
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
