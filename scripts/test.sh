#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test (unit, gui,
# integration against the local stand, external judges). The CTest summary shows the totals.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
cd "${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)" --timeout 600
