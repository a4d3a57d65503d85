#!/usr/bin/env bash
# Installs what is missing, then builds and tests the tree three ways:
#  1. the README's build (the system compiler, RelWithDebInfo, no sanitizers):
#     it writes the sample content, starts the client under Xvfb to the main
#     menu and back out, and runs the whole suite, so a fault that only the
#     optimizer brings out fails here;
#  2. clang with AddressSanitizer and UndefinedBehaviorSanitizer (and the fuzz
#     targets' seed runs): the whole suite again;
#  3. clang with ThreadSanitizer: only the tests labelled "threads" (code the
#     main thread shares with the game server thread).
# VH_SKIP_RELEASE=1, VH_SKIP_ASAN=1 and VH_SKIP_TSAN=1 leave a stage out;
# arguments are passed to every stage's ctest. Each stage prints its wall and
# CPU time, and the run ends with the totals.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
# The three builds take about 6 GB. A linker that runs out of disk dies with
# a bare "Bus error", so say so first.
free_kb=$(df -Pk "$root" | awk 'NR == 2 { print $4 }')
if [ "${free_kb:-0}" -lt 8000000 ]; then
  echo "test.sh: warning: only $((free_kb / 1024)) MB free on the build's disk; the builds need about 6 GB" >&2
fi
# Stray ccache hits would make a fresh clone's figures meaningless in CI.
if [ "${CI:-}" = true ]; then export CCACHE_DISABLE=1; fi

# CPU seconds used so far by this shell's finished children (user + system),
# left in $child_cpu. `times` runs in this shell, not in a command
# substitution, whose own children would be none.
cpu_file=$(mktemp)
read_child_cpu() {
  times >"$cpu_file"
  child_cpu=$(awk 'NR == 2 {
    s = 0
    for (i = 1; i <= NF; ++i) { split($i, p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%.0f", s }' "$cpu_file")
}
run_start=$SECONDS
stage_start=$SECONDS
stage_cpu=0
report=()
stage_begin() {
  stage_start=$SECONDS
  read_child_cpu
  stage_cpu=$child_cpu
  echo "== test.sh: $1"
}
stage_end() {
  read_child_cpu
  local cpu=$((child_cpu - stage_cpu))
  report+=("$(printf '%-40s %5d s wall %6d s CPU' "$1" $((SECONDS - stage_start)) "$cpu")")
  echo "== test.sh: $1 took $((SECONDS - stage_start)) s wall, $cpu s CPU"
}
print_report() {
  read_child_cpu
  echo "== test.sh: stages"
  local line
  for line in "${report[@]}"; do echo "   $line"; done
  echo "== test.sh: whole run $((SECONDS - run_start)) s wall, $child_cpu s CPU"
  rm -f "$cpu_file"
}
trap print_report EXIT

test_env() {
  export SDL_VIDEODRIVER=offscreen
  export SDL_AUDIODRIVER=dummy
  export ALSOFT_DRIVERS=null
}

# ---- 1. the README's build
if [ "${VH_SKIP_RELEASE:-0}" != 1 ]; then
  stage_begin "release build (system compiler, RelWithDebInfo)"
  build="$root/build"
  "$root/scripts/configure.sh" release "$build" -DVH_TESTS=ON -DVH_BENCH=ON
  cmake --build "$build" -j "$jobs"
  stage_end "release build"

  stage_begin "release: sample content and the client to the menu"
  # A writer or a client that loops for ever must fail here, not hang CI.
  timeout 600 "$root/scripts/make-sample.sh" "$build"
  log="$build/client_start.log"
  # Once the menu runs the client is sent SIGTERM and must shut down in order
  # with exit code 0.
  if ! (cd "$build/game/bin" && timeout 300 \
        "$root/scripts/xvfb-test.sh" "$root/scripts/client-to-menu.sh" ./varnholt) >"$log" 2>&1 ||
     ! grep -q "menu state reached" "$log" || ! grep -q "deleted EngineRoot" "$log"; then
    echo "test.sh: the optimized client did not reach the main menu and close on SIGTERM:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  echo "test.sh: the optimized client reached the main menu and closed on SIGTERM"
  stage_end "release: sample and client start"

  stage_begin "release suite"
  # The sample content was written above: the suite does not write it again.
  (test_env; cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 -E '^sample_content$' -FS sample_content "$@")
  stage_end "release suite"
fi

# ---- 2. AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz targets
if [ "${VH_SKIP_ASAN:-0}" != 1 ]; then
  stage_begin "asan build (clang, ASan+UBSan, fuzz targets)"
  asan="$root/build-tests"
  "$root/scripts/configure.sh" asan "$asan"
  cmake --build "$asan" -j "$jobs"
  stage_end "asan build"

  stage_begin "asan suite"
  (
    test_env
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd "$asan" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@"
  )
  stage_end "asan suite"
fi

# ---- 3. ThreadSanitizer on the tests labelled "threads"
if [ "${VH_SKIP_TSAN:-0}" != 1 ]; then
  stage_begin "tsan build (clang, threads tests only)"
  tsan="$root/build-tests-tsan"
  "$root/scripts/configure.sh" tsan "$tsan"
  cmake --build "$tsan" -j "$jobs" --target threads_tests
  stage_end "tsan build"

  stage_begin "tsan suite"
  (
    test_env
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    cd "$tsan" && ctest --output-on-failure -j "$jobs" --timeout 900 -L threads "$@"
  )
  stage_end "tsan suite"
fi
