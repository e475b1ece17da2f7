#!/usr/bin/env bash
# Builds a libFuzzer target with clang (ASan + UBSan) and runs it single-process.
# Usage: scripts/fuzz.sh TARGET [SECONDS]    e.g. scripts/fuzz.sh fuzz_crpt 600
# BUILD_DIR (default build-fuzz) names the clang build folder.
set -euo pipefail
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVENKOL_TESTS=OFF -DTARVENKOL_BENCH=OFF
fi
ninja -C "$build" -j2 "$target"

# The working corpus lives in the build folder, seeded from the committed one.
corpus="$build/corpus/$target"
mkdir -p "$corpus" "$build/crashes"
if [ -d "$root/fuzz/corpus/$target" ] && [ -z "$(ls -A "$corpus")" ]; then
  cp "$root/fuzz/corpus/$target"/* "$corpus"/
fi
dict=()
[ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
exec "$build/fuzz/$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/crashes/" -print_final_stats=1
