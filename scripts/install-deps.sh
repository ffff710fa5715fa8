#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need.
# Checks first, so a machine that has everything returns at once.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libsqlite3-dev sqlite3
  fonts-liberation fonts-dejavu-core
  xvfb xauth
  unrtf poppler-utils unzip
  libxlsxwriter-dev libminizip-dev
  qt6-translations-l10n at-spi2-core python3-pyatspi gir1.2-atspi-2.0 matchbox-window-manager
)
# `--ci`: also what .ci/run needs, clang and its fuzzer runtime, clang-format,
# and LibreOffice Writer and Calc (headless) as the second reader of what we
# write, so CI never skips those checks (without their recommends, like every
# package here). A desktop LibreOffice that is installed stays: its headless
# twin would replace it.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
if [ "${1:-}" = "--ci" ]; then
  packages+=(clang libclang-rt-14-dev clang-format)
  for part in writer calc; do
    installed "libreoffice-$part" || packages+=("libreoffice-$part-nogui")
  done
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installiere fehlende Pakete: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "Fehler: Pakete fehlen (${missing[*]}), und ohne root-Rechte gibt es kein sudo." >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
