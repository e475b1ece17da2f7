#!/usr/bin/env bash
# A cash-register export of 100 000 receipts (two marked items each, about 23 MB), whole process
# `tarvenkol crpt` (report and code table printed) beside `md5sum` of the same file.
# Goals: time at most 10 times md5sum's, peak memory at most 4 times the file.
# Medians of RUNS runs (default 3); CPU time is user + system.
# Usage: bench/run-crpt.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/export.crpt"
"$build/bench/bench_crpt" --write "$file" 100000
mkdir -p "$work/data"
size=$(stat -c %s "$file")
cat "$file" >/dev/null # warm the page cache for both

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() { # "wall_ms cpu_ms peak_kb" of one run
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" >/dev/null 2>&1
  awk '{printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4}' "$work/t"
}
: >"$work/ours"
: >"$work/ref"
for i in $(seq "$runs"); do
  measure "$build/tarvenkol" --data-dir "$work/data" crpt "$file" >>"$work/ours"
  measure md5sum "$file" >>"$work/ref"
done
col() { awk -v c="$1" '{print $c}' "$2" | median; }
ow=$(col 1 "$work/ours"); oc=$(col 2 "$work/ours"); om=$(col 3 "$work/ours")
rw=$(col 1 "$work/ref"); rc=$(col 2 "$work/ref")
echo "export: $size bytes"
echo "tarvenkol crpt (median): wall ${ow} ms, cpu ${oc} ms, peak ${om} KB"
echo "md5sum (median):         wall ${rw} ms, cpu ${rc} ms"
awk -v ow="$ow" -v rw="$rw" -v oc="$oc" -v rc="$rc" -v om="$om" -v size="$size" 'BEGIN {
  if (rw < 1) rw = 1; if (rc < 1) rc = 1
  printf "ratio ours / md5sum: wall %.1f, cpu %.1f (goal <= 10); peak %.2f x the file (goal <= 4)\n",
         ow / rw, oc / rc, om * 1024 / size }'
