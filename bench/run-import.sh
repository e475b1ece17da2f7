#!/usr/bin/env bash
# Times the import of a 100 000-line plain code list and a 100 000-line account export beside
# bench/import_reference.py (Python, same reading and splitting), and the import of a 50-page
# PDF label sheet (143 symbols a page) beside dmtxread on the same pages rendered by pdftoppm.
# Times are CPU times (user + system), medians of three runs for the text files.
# Usage: bench/run-import.sh [BUILD_DIR] [PDF_PAGES]
set -euo pipefail
build=${1:-build}
pages=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$build/bench/bench_import"

"$bin" --write-plain "$work/plain.csv" 100000
"$bin" --write-account "$work/account.csv" 100000
"$bin" --write-pdf "$work/sheet.pdf" "$pages"
cat "$work"/*.csv >/dev/null

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# CPU time (user + system) on both sides: the machine may be shared with other work.
cpu_ms() { # prints the CPU time of one run in ms
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%d\n", ($1 + $2) * 1000}'
}
timed() { # median of 3 runs
  for i in 1 2 3; do cpu_ms "$@"; done | median
}

ours=$("$bin" --plain "$work/plain.csv" 100000 --account "$work/account.csv" 100000 \
        --pdf "$work/sheet.pdf" $((pages * 143)) --benchmark_format=csv 2>/dev/null)
plain_ms=$(echo "$ours" | awk -F, '/BM_ImportPlain/ {print $4}')
account_ms=$(echo "$ours" | awk -F, '/BM_ImportAccount/ {print $4}')
pdf_ms=$(echo "$ours" | awk -F, '/BM_ImportPdf/ {print $4}')
py_plain=$(timed "$py" "$here/import_reference.py" plain "$work/plain.csv" 7707083893)
py_account=$(timed "$py" "$here/import_reference.py" account "$work/account.csv")

pdftoppm -r 300 -gray -png "$work/sheet.pdf" "$work/page"
# One dmtxread per page: given several images it stops counting symbols across them.
dmtx_pages='for p in "$1"/page-*.png; do dmtxread -n -N 143 "$p"; done'
dmtx_ms=$(cpu_ms bash -c "$dmtx_pages" _ "$work")
found=$(bash -c "$dmtx_pages" _ "$work" | wc -l)

printf 'plain list 100 000 lines:     ours %8.1f ms   python %6d ms   ratio ours/python %.3f\n' \
  "$plain_ms" "$py_plain" "$(awk -v a="$plain_ms" -v b="$py_plain" 'BEGIN {print a/b}')"
printf 'account export 100 000 lines: ours %8.1f ms   python %6d ms   ratio ours/python %.3f\n' \
  "$account_ms" "$py_account" "$(awk -v a="$account_ms" -v b="$py_account" 'BEGIN {print a/b}')"
printf 'pdf %d pages (%d symbols):   ours %8.1f ms   dmtxread %6d ms (%d symbols read, pages pre-rendered)   ratio %.3f\n' \
  "$pages" $((pages * 143)) "$pdf_ms" "$dmtx_ms" "$found" "$(awk -v a="$pdf_ms" -v b="$dmtx_ms" 'BEGIN {print a/b}')"
