#!/bin/sh
# Joins the section files of data/parts into one units data file, in name
# order, two blank lines between sections.  Usage: assembledata.sh OUTPUT
set -eu
dir="$(dirname "$0")/../data/parts"
out="$1"
tmp="$out.tmp.$$"
first=1
for part in "$dir"/*.units; do
  if [ $first = 0 ]; then printf '\n\n' >>"$tmp"; fi
  cat "$part" >>"$tmp"
  first=0
done
mv "$tmp" "$out"
