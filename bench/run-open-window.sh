#!/usr/bin/env bash
# Opening 1 000 000 codes in the main window: time from the menu command to the painted table,
# and the process's peak memory as a multiple of the file; medians of three runs.
# Usage: bench/run-open-window.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"
"$build/bench/bench_import" --write-plain "$work/million.csv" 1000000
for i in 1 2 3; do "$build/bench/bench_open_window" "$work/million.csv" >"$work/run$i"; done
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() { cat "$work"/run* | awk -v k="$1" '$1 == k {print $2}' | median; }
ms=$(field open_ms); peak=$(field peak_kb); file=$(field file_kb)
printf 'open 1 000 000 codes in the main window: %d ms, peak memory %d KB, file %d KB, ratio %.2f\n' \
  "$ms" "$peak" "$file" "$(awk -v a="$peak" -v b="$file" 'BEGIN {print a / b}')"
