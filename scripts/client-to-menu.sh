#!/usr/bin/env bash
# client-to-menu.sh PROGRAM [ARGS...]: starts the client, waits until its log
# shows that the main menu ran, then asks it to end with SIGTERM, as a user or
# a service stops it, and waits for it. Prints the client's log; exits with
# the client's own exit code, or 1 when it ended before reaching the menu.
# Run it in the game's bin folder, under a time limit of the caller's (it
# waits on the client's progress, not on the clock).
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! grep -q "menu state reached" "$log"; do
  sleep 0.2
done
reached=0
if grep -q "menu state reached" "$log"; then
  reached=1
  kill -TERM "$pid" 2>/dev/null
fi
wait "$pid"
code=$?
cat "$log"
if [ "$reached" != 1 ]; then
  echo "client-to-menu: the client ended (code $code) before reaching the main menu" >&2
  [ "$code" = 0 ] && code=1
fi
exit "$code"
