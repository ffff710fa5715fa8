#!/usr/bin/env bash
# Checks every tracked C++ file under src, tests, tools, bench and fuzz
# against .clang-format and names the ones that differ.
#   scripts/format-check.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
# Other versions of clang-format lay out some lines differently: use 14.
format=${CLANG_FORMAT:-$(command -v clang-format-14 || echo clang-format)}
if ! command -v "$format" >/dev/null; then
  echo "clang-format fehlt / is missing (Debian: apt-get install clang-format)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- src tests tools bench fuzz | grep -E '\.(cpp|h)$')
fi
bad=()
for file in "${files[@]}"; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'nicht formatiert / not formatted: %s\n' "${bad[@]}" >&2
  echo "Beheben mit / fix with: scripts/format.sh DATEI... (ohne Angabe alle / none given: all files)" >&2
  exit 1
fi
echo "Format in Ordnung / clean: ${#files[@]} Datei(en) / file(s)"
