#!/usr/bin/env bash
# Configures one of the project's builds: configure.sh KIND BUILD_DIR [CMAKE_ARGS...]
#   release  the README's build: the system compiler, RelWithDebInfo, no sanitizers
#   asan     clang, AddressSanitizer and UndefinedBehaviorSanitizer, the tests and fuzz targets
#   tsan     clang, ThreadSanitizer, for the tests labelled "threads"
# The sanitizer builds keep line tables only (enough for every report's stack)
# and link with lld when it is there: both cut their build time to a fraction.
set -euo pipefail
kind=${1:?usage: configure.sh release|asan|tsan BUILD_DIR [CMAKE_ARGS...]}
build=${2:?usage: configure.sh release|asan|tsan BUILD_DIR [CMAKE_ARGS...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

args=(-S "$root" -B "$build" -G Ninja)
# The ThreadSanitizer build is compiled without optimisation (half the
# compile time; its few tests barely feel it); the AddressSanitizer build
# keeps -O1, without which its whole suite runs longer than the compile saves.
asan_flags="-gline-tables-only -O1"
tsan_flags="-gline-tables-only -O0"
case "$kind" in
  release)
    # Line tables and function names (-g1) are what backtraces and profiles
    # read; full variable information cost GCC a third more compile time.
    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
    ;;
  asan)
    args+=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
           "-DCMAKE_C_FLAGS_DEBUG=$asan_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$asan_flags"
           -DVH_SANITIZE=ON -DVH_FUZZ=ON -DVH_TESTS=ON -DVH_BENCH=OFF)
    ;;
  tsan)
    args+=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
           "-DCMAKE_C_FLAGS_DEBUG=$tsan_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$tsan_flags"
           -DVH_TSAN=ON -DVH_FUZZ=OFF -DVH_TESTS=ON -DVH_BENCH=OFF)
    ;;
  *)
    echo "configure.sh: unknown build kind '$kind' (release, asan or tsan)" >&2
    exit 2
    ;;
esac
cmake "${args[@]}" "$@"
