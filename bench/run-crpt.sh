#!/usr/bin/env bash
# Times reading a cash-register export of 100 000 receipts beside `cat` of the same file.
# Usage: bench/run-crpt.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
file=$(mktemp --suffix=.crpt)
trap 'rm -f "$file"' EXIT
"$build/bench/bench_crpt" --write "$file" 100000
echo "export: $(stat -c %s "$file") bytes"
cat "$file" >/dev/null # warm the page cache for both
ours_ms=$("$build/bench/bench_crpt" --file "$file" --benchmark_format=csv --benchmark_repetitions=5 \
          --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, '/_median/ {print $3}')
ref_ms=$( { TIMEFORMAT=%R; for i in 1 2 3 4 5; do time cat "$file" >/dev/null; done; } 2>&1 |
          sort -n | sed -n 3p | awk '{printf "%.3f", $1*1000}')
echo "crpt read (median): ${ours_ms} ms"
echo "cat (median):       ${ref_ms} ms"
awk -v a="$ours_ms" -v b="$ref_ms" 'BEGIN {printf "ratio ours / cat: %.1f\n", a/b}'
