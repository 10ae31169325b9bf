#!/usr/bin/env bash
# Installs what is missing, builds, and starts Morvadel on its default data folder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/setup.sh"
exec "${MORVADEL_BUILD_DIR:-$ROOT/build}/program/morvadel" "$@"
