#!/usr/bin/env bash
# Writes the gzipped manual page of tarvenkol from the program's own --help text.
# Usage: make-manpage.sh TARVENKOL VERSION OUT.1.gz
set -euo pipefail
exe=$1 version=$2 out=$3
help=$("$exe" --help)
{
  printf '.TH TARVENKOL 1 "" "Tarvenkol %s" "User Commands"\n' "$version"
  printf '.SH NAME\ntarvenkol \\- marking codes of tobacco and nicotine products\n'
  printf '.SH SYNOPSIS\n'
  while IFS= read -r line; do
    [ -z "$line" ] && break
    printf '.nf\n%s\n.fi\n' "$(sed 's/\\/\\\\/g; s/-/\\-/g' <<<"$line")"
  done <<<"$help"
  printf '.SH DESCRIPTION\n'
  sed -n '/^$/,$p' <<<"$help" | sed '1d; s/\\/\\\\/g; s/-/\\-/g; s/^$/.PP/'
} | gzip -9 -n > "$out"
