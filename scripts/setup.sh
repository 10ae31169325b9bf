#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), then
# configures and builds in Release. Sourced by run.sh and test.sh.
set -euo pipefail

MORVADEL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3 libsqlite3-dev
  python3 python3-dbf python3-dbfread pgdbf bc
  xvfb xauth xdotool imagemagick
  fonts-dejavu-core fonts-liberation2 poppler-utils libxlsxwriter-dev
  libreoffice-writer-nogui libreoffice-calc-nogui
  libfreexl-dev libwps-dev librevenge-dev
  python3-xlrd gnumeric pxlib1 locales
)

# Real package names only: a virtual name never shows as installed and would send every run to
# apt-get (network and root) again.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${MORVADEL_PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) need root to install." >&2; exit 1; }
    SUDO="sudo"
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  for p in "${missing[@]}"; do
    installed "$p" || { echo "Package $p is still not installed (is it a real package name?)" >&2; exit 1; }
  done
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MORVADEL_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
