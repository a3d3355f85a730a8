#!/bin/sh
# write_errors.sh: a failed write of standard output is reported and gives
# exit status 1, and a closed standard output at start is not taken over by
# the log file.  Usage: write_errors.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -w /dev/full ] || { echo "no /dev/full: skipped"; exit 77; }
"$program" '3 ft' cm >/dev/full 2>"$work/err"
[ $? -eq 1 ] || fail "a full standard output exits 0"
[ "$(cat "$work/err")" = "quorvex: error writing standard output: No space left on device" ] ||
  fail "full standard output reported as: $(cat "$work/err")"

# Were the log to take descriptor 1, the screen's copy of the answer would
# land in it beside the log's own.
printf '3 ft\ncm\n' | "$program" -q -L "$work/log" >&- 2>"$work/err"
[ "$(grep -c '91.44' "$work/log")" = 1 ] ||
  fail "with standard output closed the log holds the screen output too"
[ "$failures" -eq 0 ] || exit 1
echo "write errors reported; a closed standard output is not replaced by the log"
