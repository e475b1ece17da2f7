#!/usr/bin/env bash
# Times sort + duplicate removal of 100 000 codes in the table beside `sort -u` of the same lines.
# Usage: bench/run-code-table.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
"$build/bench/bench_code_table" --write-lines "$lines" 100000
ours_ms=$("$build/bench/bench_code_table" --benchmark_format=csv --benchmark_repetitions=5 \
          --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, '/_median/ {print $3}')
ref_ms=$( { TIMEFORMAT=%R; for i in 1 2 3 4 5; do time LC_ALL=C sort -u "$lines" >/dev/null; done; } 2>&1 |
          sort -n | sed -n 3p | awk '{printf "%.3f", $1*1000}')
echo "table sort+dedup (median): ${ours_ms} ms"
echo "sort -u (median):          ${ref_ms} ms"
awk -v a="$ours_ms" -v b="$ref_ms" 'BEGIN {printf "ratio ours / sort -u: %.2f\n", a/b}'
