#!/bin/sh
# image_test.sh: every run gives the same bytes from the database image as
# from a fresh reading of the data files: each command runs twice in one
# HOME, the first time reading the files and writing the image, the second
# time from the image; and a changed data file is read afresh.  With the
# case runner given, every case file also runs twice with one cache folder
# per case: the first round reads the files and writes the images, the
# second maps them, and both must give exactly the expected bytes.
# Usage: image_test.sh PROGRAM CASEDIR [CLIRUNNER]
set -u
program=$1
cases=$2
runner=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
n=0
# runs COMMAND... twice (with $input on standard input) and compares.
twice() {
  n=$((n + 1))
  mkdir -p "$work/home$n"
  for round in 1 2; do
    (cd "$cases" && printf '%b' "$input" | env -i HOME="$work/home$n" PATH=/usr/bin:/bin "$@" \
      >"$work/out$round" 2>"$work/err$round"; echo "status $?" >>"$work/out$round")
  done
  if ! cmp -s "$work/out1" "$work/out2" || ! cmp -s "$work/err1" "$work/err2"; then
    echo "FAIL: image and reading differ for: $*"
    diff "$work/out1" "$work/out2" | head -5
    diff "$work/err1" "$work/err2" | head -5
    failures=$((failures + 1))
  fi
  # No image when a file could not be read, as reader-include's missing one.
  if ! grep -q 'Unable to read' "$work/err1"; then
    [ -n "$(ls "$work/home$n/.cache/quorvex" 2>/dev/null)" ] ||
      { echo "FAIL: no image was written for: $*"; failures=$((failures + 1)); }
  fi
}
input=''
twice "$program" '3 ft' cm
twice "$program" -c
twice "$program" -c -u gaussian
twice "$program" -u bogus -c
twice "$program" -l en_GB gallon l
twice env LANG=C.UTF-8 "$program" -c
twice "$program" -f startup-broken.units -c
twice "$program" -f reader-errors.units
twice "$program" -f reader-message.units -c
twice "$program" -f reader-prompt.units
twice "$program" -f reader-include/main.units -c
twice "$program" -c -f functions-small.units
input='3 ft\ncm\ntempF(75)\ntempC\n5.25 ft\nft;in\n_x = 3 m\n_x\nft\nsearch inch\n'
twice "$program"
twice "$program" -f lists-small.units

# A data file that changes after its image was made is read afresh.
mkdir -p "$work/changing" "$work/homechange"
printf 'm !\nft 0.3048 m\n' >"$work/changing/db.units"
env -i HOME="$work/homechange" "$program" -f "$work/changing/db.units" ft m >/dev/null
printf 'm !\nft 0.3 m\n' >"$work/changing/db.units"
answer=$(env -i HOME="$work/homechange" "$program" -f "$work/changing/db.units" -1 ft m)
[ "$answer" = "$(printf '\t* 0.3')" ] || { echo "FAIL: a changed file was not read afresh: $answer"; failures=$((failures + 1)); }

if [ -n "$runner" ]; then
  mkdir -p "$work/casecache"
  for file in "$cases"/*.cases; do
    for round in cold warm; do
      QUORVEX_CASES_CACHE="$work/casecache" "$runner" "$program" "$file" >"$work/caseout" 2>&1 ||
        { echo "FAIL: $(basename "$file"), $round round:"; head -20 "$work/caseout"; failures=$((failures + 1)); }
    done
  done
  [ -n "$(find "$work/casecache" -name '*.image' | head -1)" ] ||
    { echo "FAIL: the case rounds wrote no image"; failures=$((failures + 1)); }
fi

[ "$failures" -eq 0 ] || exit 1
echo "$n commands gave the same bytes from the image as from the files"
