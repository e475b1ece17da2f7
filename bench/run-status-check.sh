#!/usr/bin/env bash
# Client-side cost of the status check per 1000 codes (body, answer read, table filled) beside
# a plain QJsonDocument parse of the same answer.
# Usage: bench/run-status-check.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
csv=$("$build/bench/bench_code_info" --benchmark_format=csv --benchmark_repetitions=7 \
      --benchmark_report_aggregates_only=true 2>/dev/null)
ours=$(echo "$csv" | awk -F, '/BM_StatusCheckClient\/1000_median/ {print $3}')
large=$(echo "$csv" | awk -F, '/BM_StatusCheckClient\/100000_median/ {print $3}')
ref=$(echo "$csv" | awk -F, '/BM_PlainJsonParse_median/ {print $3}')
echo "status check, client side per 1000 codes (median): ${ours} ms"
echo "the last 1000 rows of a 100 000-row table (median): ${large} ms"
echo "QJsonDocument parse of the same answer (median):  ${ref} ms"
awk -v a="$ours" -v l="$large" -v b="$ref" \
  'BEGIN {printf "ratio ours / plain parse: %.1f (goal <= 2); in a 100 000-row table: %.1f\n", a/b, l/b}'
