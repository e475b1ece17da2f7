#!/usr/bin/env bash
# Paint and search times of a 100 000-row table beside `grep` over the same rows as text.
# Usage: bench/run-table-view.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
"$build/bench/bench_table_view" --write-lines "$lines"
csv=$("$build/bench/bench_table_view" --benchmark_format=csv --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null)
paint=$(echo "$csv" | awk -F, '/BM_ScrollAndPaint_median/ {print $3}')
search=$(echo "$csv" | awk -F, '/BM_SearchMiss_median/ {print $3}')
ref=$( { TIMEFORMAT=%R; for i in 1 2 3 4 5; do time grep -c 'нет такого' "$lines" >/dev/null || true; done; } 2>&1 |
       sort -n | sed -n 3p | awk '{printf "%.3f", $1*1000}')
echo "scroll + paint one frame (median): ${paint} ms"
echo "search through 100 000 rows (median): ${search} ms"
echo "grep through the same rows (median): ${ref} ms"
awk -v a="$search" -v b="$ref" 'BEGIN {printf "ratio search / grep: %.2f\n", a/b}'
