#!/usr/bin/env bash
# `make run`: configures, builds only the program and what makes its demo
# database, and starts it from its program directory. Short progress lines
# instead of make's own output; that goes to a log shown on failure.
set -euo pipefail
build=${1:?build directory}
jobs=${2:-$(nproc)}
# The same configuration as `make test`, so the two share every object.
werror=${3:-OFF}
dir=$build/program
log=$build/make-run.log

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Keine grafische Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).
Das Programm braucht einen Bildschirm. Ohne Bildschirm startet man es unter Xvfb:

    xvfb-run -a -s "-screen 0 1280x1024x24" make run

MSG
  exit 1
fi

# Qt wants a private runtime directory; without one from the session it
# warns. A fresh one for this run keeps that off the screen.
runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/tourbuch-runtime-XXXXXX")
  export XDG_RUNTIME_DIR=$runtime
fi
cleanup() { [ -z "$runtime" ] || rm -rf "$runtime"; }
trap cleanup EXIT

failed() {
  echo "Fehler beim $1. Die letzten Zeilen aus $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

# Make's "Entering directory" lines come from running inside `make run`.
unset MAKEFLAGS MFLAGS MAKELEVEL

start=$SECONDS
mkdir -p "$build"
: >"$log"
echo "[1/4] Konfigurieren ($build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOURBUCH_WERROR="$werror" >"$log" 2>&1 || failed "Konfigurieren"

echo "[2/4] Programm bauen (beim ersten Mal einige Minuten)"
targets=(Tourbuch)
[ -e "$dir/ADRE.FFD" ] || targets+=(tourbuch-db)
# One line per tenth of the way; the compiler's output stays in the log.
set +e
cmake --build "$build" -j"$jobs" --target "${targets[@]}" 2>&1 | tee -a "$log" | {
  shown=-10
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=$((10#${BASH_REMATCH[1]}))
      if [ $((percent - shown)) -ge 10 ]; then
        echo "      $percent %"
        shown=$percent
      fi
    fi
  done
}
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || failed "Bauen"

echo "[3/4] Demo-Datenbank"
if [ -e "$dir/ADRE.FFD" ]; then
  echo "      vorhanden, bleibt unverändert ($dir)"
else
  cmake --build "$build" --target demo_database >>"$log" 2>&1 || failed "Anlegen der Demo-Datenbank"
  echo "      angelegt in $dir"
fi

echo "[4/4] Start ($((SECONDS - start)) s bis hier)"
echo "      Das Programm läuft. Beenden im Programm: Menü Datei > Beenden (Strg+X) oder Schaltfläche \"Ende\"."
"$dir/Tourbuch"
