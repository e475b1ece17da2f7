#!/usr/bin/env bash
# PDF import of a 50-page label sheet (built-in layout "A4", 11 x 13 labels of 10 x 10 mm
# symbols, 7 150 codes), whole process `tarvenkol import --pdf`, beside `pdftoppm -r 300 -gray`
# and `dmtxread` on the same file. Every symbol must come back: the code file the import writes
# beside the PDF is compared with the expected one before anything is timed.
# Goal: ours at least 15 times faster. Medians of RUNS runs (default 3) of CPU time (user +
# system, the fair figure on a shared machine) and of wall time.
# Usage: bench/run-pdf.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_pdf_sheet" "$work/sheet.pdf" "$work/expected.csv" 2>/dev/null
mkdir -p "$work/data"
ours=("$build/tarvenkol" --data-dir "$work/data" import --pdf "$work/sheet.pdf")
"${ours[@]}" >/dev/null 2>&1
cmp -s "$work/sheet.pdf.csv" "$work/expected.csv" || { echo "pdf import: not every symbol read back" >&2; exit 1; }

# One dmtxread per page: given several images it stops counting symbols across them.
reference() {
  rm -rf "$work/pages" && mkdir "$work/pages"
  pdftoppm -r 300 -gray "$work/sheet.pdf" "$work/pages/p"
  for p in "$work"/pages/p-*.pgm; do dmtxread -n -N 143 "$p"; done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
times_of() { # "cpu_ms wall_ms" of one run
  local TIMEFORMAT='%3U %3S %3R'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%d %d\n", ($1 + $2) * 1000, $3 * 1000}'
}
: >"$work/ours.txt"
: >"$work/ref.txt"
for i in $(seq "$runs"); do
  times_of "${ours[@]}" >>"$work/ours.txt"
  times_of reference >>"$work/ref.txt"
done
found=$(reference 2>/dev/null | wc -l)
ours_cpu=$(awk '{print $1}' "$work/ours.txt" | median)
ours_wall=$(awk '{print $2}' "$work/ours.txt" | median)
ref_cpu=$(awk '{print $1}' "$work/ref.txt" | median)
ref_wall=$(awk '{print $2}' "$work/ref.txt" | median)
echo "pdf import, 50 pages, 7150 symbols (all read): cpu ${ours_cpu} ms, wall ${ours_wall} ms"
echo "pdftoppm + dmtxread (${found} symbols read):    cpu ${ref_cpu} ms, wall ${ref_wall} ms"
awk -v a="$ref_cpu" -v b="$ours_cpu" -v c="$ref_wall" -v d="$ours_wall" \
  'BEGIN {printf "times faster: cpu %.1f, wall %.1f (goal >= 15)\n", a/b, c/d}'
