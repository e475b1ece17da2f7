#!/usr/bin/env bash
# Start-up to a painted main window (offscreen), the program's own start beside a minimal Qt
# Widgets main window, both whole processes. Goal: at most 1.5 times the minimal window.
# Medians of RUNS runs (default 5) after one warm-up each.
# Usage: bench/run-startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() { # "wall_ms cpu_ms" of one run
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1
  awk '{printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000}' "$work/t"
}
measure "$build/bench/bench_startup" >/dev/null
measure "$build/bench/bench_startup_minimal" >/dev/null
: >"$work/ours"
: >"$work/ref"
for i in $(seq "$runs"); do
  measure "$build/bench/bench_startup" >>"$work/ours"
  measure "$build/bench/bench_startup_minimal" >>"$work/ref"
done
col() { awk -v c="$1" '{print $c}' "$2" | median; }
ow=$(col 1 "$work/ours"); oc=$(col 2 "$work/ours"); rw=$(col 1 "$work/ref"); rc=$(col 2 "$work/ref")
echo "main window painted (median): wall ${ow} ms, cpu ${oc} ms"
echo "minimal window (median):      wall ${rw} ms, cpu ${rc} ms"
awk -v ow="$ow" -v rw="$rw" -v oc="$oc" -v rc="$rc" 'BEGIN {
  if (rw < 1) rw = 1; if (rc < 1) rc = 1
  printf "ratio ours / minimal: wall %.2f, cpu %.2f (goal <= 1.5)\n", ow / rw, oc / rc }'
