#!/usr/bin/env bash
# 5 000 labels of layout 2 to a PDF beside the `zint` tool encoding the same 5 000 DataMatrix
# symbols (GS1, square, vector SVG). The full labels should cost at most twice the bare symbols.
# Usage: bench/run-labels.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_labels" --write-zint-input "$work/codes.txt"
csv=$("$build/bench/bench_labels" --benchmark_format=csv --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true 2>/dev/null)
ours=$(echo "$csv" | awk -F, '/BM_LabelsToPdf.*_median/ {print $3}')
mkdir -p "$work/svg"
ref=$( { TIMEFORMAT=%R; for i in 1 2 3; do
           time zint --batch -b 71 --square --gs1 --gs1nocheck --filetype=svg \
                -o "$work/svg/~~~~~.svg" -i "$work/codes.txt" >/dev/null; done; } 2>&1 |
       sort -n | sed -n 2p | awk '{printf "%.3f", $1*1000}')
echo "5 000 labels of layout 2 to PDF (median): ${ours} ms"
echo "zint encoding the same 5 000 symbols (median): ${ref} ms"
awk -v a="$ours" -v b="$ref" 'BEGIN {printf "ratio labels / zint: %.2f\n", a/b}'
