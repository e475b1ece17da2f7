#!/usr/bin/env bash
# The whole `tarvenkol import` process beside a Python script that prints the same table:
#   - a 100 000-line plain code list: both outputs are compared byte for byte first, then each
#     is run three times in turn; medians of wall and CPU (user + system) time, ratio ours/python;
#   - peak memory (maximum resident set) of importing 1 000 000 codes, as a multiple of the file.
# Usage: bench/run-import-process.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
inn=7707083893
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"
ours=("$build/tarvenkol" import --inn "$inn")
ref=("$py" "$here/import_reference.py" table)

QT_QPA_PLATFORM=offscreen "$build/bench/bench_import" --write-plain "$work/plain.csv" 100000
QT_QPA_PLATFORM=offscreen "$build/bench/bench_import" --write-plain "$work/million.csv" 1000000

"${ours[@]}" "$work/plain.csv" >"$work/ours.txt"
"${ref[@]}" "$work/plain.csv" "$inn" >"$work/ref.txt"
if ! cmp -s "$work/ours.txt" "$work/ref.txt"; then
  echo "the Python reference does not print what tarvenkol import prints" >&2
  cmp "$work/ours.txt" "$work/ref.txt" >&2 || true
  exit 1
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# One run: "wall_ms cpu_ms peak_kb".
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4}' "$work/time"
}
: >"$work/ours.runs"
: >"$work/ref.runs"
for i in 1 2 3; do
  measure "${ours[@]}" "$work/plain.csv" >>"$work/ours.runs"
  measure "${ref[@]}" "$work/plain.csv" "$inn" >>"$work/ref.runs"
done
col() { awk -v c="$1" '{print $c}' "$2" | median; }
ow=$(col 1 "$work/ours.runs"); oc=$(col 2 "$work/ours.runs")
rw=$(col 1 "$work/ref.runs"); rc=$(col 2 "$work/ref.runs")
# Per-pair ratios, median: the machine's speed may drift between pairs.
pair_ratio() {
  paste "$work/ours.runs" "$work/ref.runs" |
    awk -v c="$1" '{print ($(c + 3) > 0 ? $c / $(c + 3) : 0)}' | median
}
printf 'import 100 000-line plain list, whole process (identical output checked):\n'
printf '  wall: ours %d ms, python %d ms, ratio %.2f   cpu: ours %d ms, python %d ms, ratio %.2f\n' \
  "$ow" "$rw" "$(pair_ratio 1)" "$oc" "$rc" "$(pair_ratio 2)"

: >"$work/mem.runs"
for i in 1 2 3; do measure "${ours[@]}" "$work/million.csv" >>"$work/mem.runs"; done
peak=$(col 3 "$work/mem.runs")
size_kb=$(( $(stat -c %s "$work/million.csv") / 1024 ))
printf 'import 1 000 000 codes: peak memory %d KB, file %d KB, ratio %.2f\n' \
  "$peak" "$size_kb" "$(awk -v a="$peak" -v b="$size_kb" 'BEGIN {print a / b}')"
