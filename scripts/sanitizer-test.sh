#!/bin/bash
# Builds the program, tourbuch-db and the robustness tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs the
# tests that drive the real programs over damaged, locked, read-only and
# full program directories. Any sanitizer report fails the run.
#
#   scripts/sanitizer-test.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-1}
build=build-asan
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
tests="tst_robustness tst_nesting tst_mainwin_failures tst_settings tst_table"
cmake --build "$build" -j"$jobs" --target Tourbuch tourbuch-db $tests
# Qt and fontconfig keep caches for the whole process: not our leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The sanitized programs start slower: watch them longer.
export TOURBUCH_WATCH_MS=${TOURBUCH_WATCH_MS:-8000}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R "^($(echo $tests | tr ' ' '|'))\$"
