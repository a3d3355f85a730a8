#!/bin/bash
# signal_stress.sh: interrupts 500 logged sessions at random moments with
# SIGINT, SIGTERM or SIGHUP, and cuts the output pipe of a few more; every
# process must end, and every log that holds anything must end with its
# newline.  Usage: signal_stress.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signals=(INT TERM HUP)
failures=0
# Conversions, then (with an argument) a pause that keeps the input open.
input() {
  for j in 1 2 3 4 5 6 7 8; do printf '3 ft\ncm\n5.25 ft\nft;in\n'; done
  [ $# -eq 0 ] || sleep "$1"
}
check() {
  local log=$1 what=$2
  if [ -s "$log" ] && [ "$(tail -c 1 "$log" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "FAIL: $what: the log does not end with its newline"
    failures=$((failures + 1))
  fi
}
for i in $(seq 1 500); do
  log=$work/log$i
  HOME=$work "$program" -f "${program%/*}/definitions.units" -L "$log" < <(input 1) >/dev/null 2>&1 &
  pid=$!
  sleep "0.00$((RANDOM % 10))$((RANDOM % 10))"
  kill -"${signals[RANDOM % 3]}" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: session $i is still running"
    failures=$((failures + 1))
    kill -9 "$pid"
  fi
  check "$log" "session $i"
  rm -f "$log"
done
for i in $(seq 1 20); do
  log=$work/pipe$i
  HOME=$work "$program" -f "${program%/*}/definitions.units" -L "$log" < <(input) 2>/dev/null | head -c "$((RANDOM % 200))" >/dev/null
  check "$log" "cut pipe $i"
done
if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "500 interrupted sessions and 20 cut pipes: every log ends with its newline"
