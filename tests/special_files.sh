#!/bin/sh
# special_files.sh: a FIFO named as a data file (or as UNITSFILE) is refused
# at once instead of blocking the program.  Usage: special_files.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo" || { echo "mkfifo failed: skipped"; exit 77; }
out=$(timeout 10 "$program" -f "$work/fifo" '3 ft' 2>&1)
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: -f FIFO: status $status"; exit 1; }
[ "$out" = "quorvex: Unable to read units file '$work/fifo': not a regular file" ] ||
  { echo "FAIL: -f FIFO said: $out"; exit 1; }
out=$(UNITSFILE="$work/fifo" timeout 10 "$program" -U 2>&1)
[ "$out" = "Units data file not found" ] || { echo "FAIL: UNITSFILE FIFO said: $out"; exit 1; }
echo "FIFOs refused"
