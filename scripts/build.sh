#!/usr/bin/env bash
# Configures and builds Tarvenkol into BUILD_DIR (default: build) with both cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DTARVENKOL_WERROR=${TARVENKOL_WERROR:-OFF} "$@" >/dev/null
ninja -C "$build" -j"$(nproc)"
