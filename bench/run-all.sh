#!/usr/bin/env bash
# Runs every benchmark pair (bench/run-*.sh) and prints one table: the pair, its goal as
# bench/README.md states it, and the figures it measured (its ratio lines).
# Usage: bench/run-all.sh [BUILD_DIR]
set -uo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-18s | %-44s | %s\n' "pair" "goal" "measured"
printf '%s\n' "-------------------+----------------------------------------------+------------------------------"
for script in "$here"/run-*.sh; do
  name=$(basename "$script" .sh)
  name=${name#run-}
  [ "$name" = all ] && continue
  goal=$(awk -F'|' -v n="run-$name.sh" '$0 ~ n {gsub(/^ +| +$/, "", $4); print $4; exit}' "$here/README.md")
  if bash "$script" "$build" >"$out/$name" 2>&1; then
    grep -iE 'ratio|times faster|peak' "$out/$name" | sed 's/^ *//' >"$out/$name.r"
  else
    echo "FAILED: $(tail -1 "$out/$name")" >"$out/$name.r"
  fi
  first=1
  while IFS= read -r line; do
    if [ $first = 1 ]; then
      printf '%-18s | %-44s | %s\n' "$name" "${goal:-?}" "$line"
      first=0
    else
      printf '%-18s | %-44s | %s\n' "" "" "$line"
    fi
  done <"$out/$name.r"
  [ $first = 1 ] && printf '%-18s | %-44s | %s\n' "$name" "${goal:-?}" "(no ratio printed)"
done
