#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time over its
# corpus. A crash, hang or runaway memory ends the run with status 1; the
# input that did it lands in fuzz/findings/.
# Usage: fuzz/run.sh [seconds per target] [target...]   (default 600, all)
# TOURBUCH_FUZZ_JOBS sets the build's parallel jobs (default 2).
set -eu
seconds=${1:-600}
[ $# -gt 0 ] && shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${TOURBUCH_FUZZ_BUILD:-$root/build-fuzz}
targets=${*:-rtf_reader_fuzzer ini_file_fuzzer workbook_reader_fuzzer}

# Each target's seeds; what the run finds besides stays in the build.
corpus_of() {
  case $1 in
    rtf_reader_fuzzer) echo "$here/corpus" ;;
    ini_file_fuzzer) echo "$here/ini-corpus" ;;
    workbook_reader_fuzzer) echo "$here/workbook-corpus" ;;
    *) echo "unbekanntes Fuzz-Ziel / unknown fuzz target: $1" >&2; exit 2 ;;
  esac
}

cmake -S "$root" -B "$build" -DTOURBUCH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTOURBUCH_WERROR=ON >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"${TOURBUCH_FUZZ_JOBS:-2}" --target $targets
mkdir -p "$here/findings"
status=0
for target in $targets; do
  seeds=$(corpus_of "$target")
  work="$build/fuzz-corpus/$target"
  log="$build/$target.log"
  mkdir -p "$work"
  echo "Fuzz: $target ${seconds} s"
  if (cd "$here/findings" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$work" "$seeds") >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$log" | sed 's/^/      /' || true
  else
    echo "Fuzz: $target FEHLER / FAILED (Eingabe in / input in $here/findings, alles in / all in $log):" >&2
    # The finding and where it happened, without the shadow memory dump.
    grep -m1 -A14 -E '^==[0-9]+==.*ERROR|^ERROR: libFuzzer|deadly signal' "$log" >&2 || tail -n 30 "$log" >&2
    grep -E '^SUMMARY|Test unit written' "$log" >&2 || true
    status=1
  fi
done
exit $status
