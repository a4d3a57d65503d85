#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, with the fuzz targets), writes the sample
# content and runs the whole suite through CTest; then builds the whole tree
# with GCC and runs the suite there, and the "threads" tests under
# ThreadSanitizer. VH_SKIP_GCC=1 and VH_SKIP_TSAN=1 leave those stages out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build-tests"
jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DVH_SANITIZE=ON -DVH_FUZZ=ON -DVH_TESTS=ON -DVH_BENCH=OFF
cmake --build "$build" -j "$jobs"
"$root/scripts/make-sample.sh" "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ALSOFT_DRIVERS=null
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 "$@"

# The system's GCC builds the whole tree as a user's plain build would (tests
# and benchmarks on, no sanitizers), and its suite runs too, so a fault only
# one compiler catches cannot come back. No debug information: it builds and
# links faster and nothing here reads it.
if [ "${VH_SKIP_GCC:-0}" != 1 ]; then
  gcc_build="$root/build-tests-gcc"
  cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS_DEBUG="-O0" -DCMAKE_CXX_FLAGS_DEBUG="-O0" \
    -DVH_SANITIZE=OFF -DVH_FUZZ=OFF -DVH_TESTS=ON -DVH_BENCH=ON
  cmake --build "$gcc_build" -j "$jobs"
  cd "$gcc_build"
  ctest --output-on-failure -j "$jobs" --timeout 600
fi

# Code the main thread shares with the game server thread also runs under
# ThreadSanitizer: only the tests labelled "threads" are built and run.
if [ "${VH_SKIP_TSAN:-0}" != 1 ]; then
  tsan="$root/build-tests-tsan"
  cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DVH_TSAN=ON -DVH_FUZZ=OFF -DVH_TESTS=ON -DVH_BENCH=OFF
  cmake --build "$tsan" -j "$jobs" --target threads_tests
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  cd "$tsan"
  ctest --output-on-failure -j "$jobs" --timeout 600 -L threads
fi
