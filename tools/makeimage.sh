#!/bin/sh
# makeimage.sh: makes the images of the shipped database that an
# installation keeps beside definitions.units, with the program that will
# be installed, for each installation prefix given.  The program and the
# data files are staged as they will be installed under a folder of their
# own, the program makes the images there (QUORVEX_BUILDIMAGE) under the
# installed names, and the images end up in OUTDIR.
# One image for each reading a plain run makes: a one-shot or -q run and an
# interactive one, each in a UTF-8 locale and in the C locale.
# Usage: makeimage.sh PROGRAM DATADIR OUTDIR PREFIX...
set -eu
program=$1
data=$2
out=$3
shift 3
rm -rf "$out"
mkdir -p "$out"
stage="$out/stage"
expected=0
for prefix in "$@"; do
  rm -rf "$stage"
  mkdir -p "$stage$prefix/bin" "$stage$prefix/share/units"
  cp "$program" "$stage$prefix/bin/quorvex"
  cp "$data/definitions.units" "$data/locale_map.txt" "$stage$prefix/share/units/"
  for locale in C C.UTF-8; do
    env -i LANG=$locale QUORVEX_BUILDIMAGE="$stage" "$stage$prefix/bin/quorvex" 1 1 >/dev/null
    env -i LANG=$locale QUORVEX_BUILDIMAGE="$stage" "$stage$prefix/bin/quorvex" </dev/null >/dev/null
    expected=$((expected + 2))
  done
  mv "$stage$prefix/share/units/"database-*.image "$out/"
done
rm -rf "$stage"
made=$(ls "$out" | grep -c '^database-.*\.image$' || true)
if [ "$made" -ne "$expected" ]; then
  echo "makeimage.sh: $made images made in $out, $expected expected" >&2
  exit 1
fi
