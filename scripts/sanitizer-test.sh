#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs the whole test suite there. The first finding ends its
# program with an error, so its test fails; the options are set for every
# test in tests/CMakeLists.txt and pass on to the programs the tests start.
#
#   scripts/sanitizer-test.sh [JOBS] [ctest arguments, e.g. -R tst_table]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
[ $# -gt 0 ] && shift
build=build-asan
# Make's own variables would make the build announce every directory.
unset MAKEFLAGS MFLAGS MAKELEVEL
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOURBUCH_SANITIZE=ON -DTOURBUCH_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"
cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
