#!/usr/bin/env bash
# Formats the named files, or every tracked C++ file under src, tests, tools,
# bench and fuzz, in place with .clang-format.
#   scripts/format.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
# Other versions of clang-format lay out some lines differently: use 14.
format=${CLANG_FORMAT:-$(command -v clang-format-14 || echo clang-format)}
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- src tests tools bench fuzz | grep -E '\.(cpp|h)$')
fi
"$format" -i "${files[@]}"
