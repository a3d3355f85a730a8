#!/bin/bash
# timing.sh: whole-process timings of quorvex, each beside the floor measured
# in the same run, its peak memory, and how -c and a conversion grow with
# the size of the database.  See bench/README.md.
#
# Usage: timing.sh [-b BUILD] [-f UNITSFILE] [-r ROUNDS] [--quick] [--no-growth]
#   -b BUILD      build directory holding quorvex (default: ../build)
#   -f UNITSFILE  data file passed to every run with -f (default: the one the
#                 program finds beside itself)
#   -r ROUNDS     rounds of interleaved measurements (default 5)
#   --quick       fewer runs per round, for a first look
#   --no-growth   skip the synthetic databases
# Environment: TIMING_CPU, the processor to pin to (default: the last one
# allowed).
set -eu

# The whole script runs pinned to one processor, timer and program alike.
if [ -z "${TIMING_PINNED:-}" ] && command -v taskset >/dev/null; then
  export TIMING_PINNED="${TIMING_CPU:-$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')}"
  exec taskset -c "$TIMING_PINNED" "$0" "$@"
fi

here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build"
unitsfile=""
rounds=5
quick=0
growth=1
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build="$2"; shift 2 ;;
    -f) unitsfile="$(realpath "$2")"; shift 2 ;;
    -r) rounds="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    --no-growth) growth=0; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "timing.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
quorvex="$(realpath "$build")/quorvex"
[ -x "$quorvex" ] || { echo "timing.sh: no program at $quorvex" >&2; exit 1; }

# Runs per command in one round: the quick ones, and the slow ones (the
# batch and the checks of big databases).
if [ $quick = 1 ]; then fast=5; slow=1; else fast=20; slow=3; fi

work="$(mktemp -d /tmp/quorvex-timing.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The data file beside the program (or the one given with -f) and nothing
# else: no personal units file or exchange rates, whatever the caller has.
export HOME="$work/home"
mkdir -p "$HOME"
unset UNITSFILE MYUNITSFILE XDG_DATA_HOME
load="$(sed 's/ [0-9]*\/.*//' /proc/loadavg)"

# The floor of any process: a dynamically linked C program that returns 0.
printf 'int main(void) { return 0; }\n' >"$work/trivial.c"
cc -O2 -o "$work/trivial" "$work/trivial.c"
trivial="$work/trivial"

# Peak resident memory of a command, when /usr/bin/time is not there.
cat >"$work/peakrss.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char **argv) {
  if (argc < 2) return 2;
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  waitpid(child, &status, 0);
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
EOF
cc -O2 -o "$work/peakrss" "$work/peakrss.c"

fileopt=""
[ -n "$unitsfile" ] && fileopt="-f '$unitsfile'"

# The batch: 100 000 conversions, a have line and a want line each.
awk 'BEGIN {
  n = split("3 ft|cm|60 mph|km/hr|2 btu + 450 ft lbf|J|3 acre ft|gallon|" \
            "tempF(75)|tempC|1 mile|ft;inch|7 kWh|btu|5 lb|kg|" \
            "100 km|mile|1 atm|psi", p, "|")
  for (i = 0; i < 100000; i++) {
    k = (i % (n / 2)) * 2 + 1
    print p[k]; print p[k + 1]
  }
}' >"$work/batch.in"
printf '3 ft\n?\n' >"$work/conformable.in"

if command -v hyperfine >/dev/null; then timer=hyperfine; else timer=loop; fi

# measure LABEL RUNS HOW COMMAND: appends RUNS wall times in seconds, one a
# line, to $work/LABEL.times.  HOW is "direct" for a plain command line,
# run without a shell, or "shell" for one with pipes or redirections, run
# under sh (hyperfine subtracts the shell's own start-up).
measure() {
  local label="$1" runs="$2" how="$3" cmd="$4"
  if [ $timer = hyperfine ]; then
    local noshell=""
    [ "$how" = direct ] && noshell=-N
    hyperfine $noshell --style none --warmup 1 --runs "$runs" --output null \
      --export-json "$work/last.json" "$cmd" >/dev/null 2>"$work/hyperfine.log" ||
      { cat "$work/hyperfine.log" >&2; exit 1; }
    python3 -c 'import json, sys
for t in json.load(open(sys.argv[1]))["results"][0]["times"]: print(t)' \
      "$work/last.json" >>"$work/$label.times"
  else
    local i t0 t1 run="sh -c"
    [ "$how" = direct ] && run=eval
    $run "$cmd" >/dev/null 2>&1  # warm-up
    for ((i = 0; i < runs; i++)); do
      t0=$(date +%s%N)
      $run "$cmd" >/dev/null 2>&1
      t1=$(date +%s%N)
      awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.9f\n", ns / 1e9 }' >>"$work/$label.times"
    done
  fi
}

# stat LABEL FIELD: min or median of LABEL's times, in milliseconds.
stat() {
  sort -g "$work/$1.times" | awk -v field="$2" '
    { t[NR] = $1 }
    END {
      if (field == "min") v = t[1]
      else v = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%.2f", v * 1000
    }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

# Each round measures every command once more, alternating the order of a
# command and its floor so that neither always runs first.
oneshot="$quorvex $fileopt '3 ft' cm"
check="$quorvex -q -c $fileopt"
conformable="$quorvex -q $fileopt <'$work/conformable.in'"
batch="cat '$work/batch.in' | $quorvex -q $fileopt"
floor="$trivial"
catfloor="cat '$work/batch.in'"
for cmd in "$oneshot" "$check" "$conformable" "$batch"; do
  sh -c "$cmd" >/dev/null || { echo "timing.sh: failed: $cmd" >&2; exit 1; }
done
for ((r = 0; r < rounds; r++)); do
  echo "round $((r + 1)) of $rounds" >&2
  if [ $((r % 2)) = 0 ]; then
    measure oneshot $fast direct "$oneshot"; measure floor $fast direct "$floor"
    measure check $fast direct "$check"; measure conformable $fast shell "$conformable"
    measure batch $slow shell "$batch"; measure catfloor $slow direct "$catfloor"
  else
    measure catfloor $slow direct "$catfloor"; measure batch $slow shell "$batch"
    measure conformable $fast shell "$conformable"; measure check $fast direct "$check"
    measure floor $fast direct "$floor"; measure oneshot $fast direct "$oneshot"
  fi
done

echo "# quorvex whole-process timings"
echo
echo "- program: $quorvex"
echo "- data file: ${unitsfile:-the one beside the program}"
echo "- timer: $timer; pinned to CPU ${TIMING_PINNED:-none}; $rounds rounds, interleaved"
echo "- machine: $(nproc --all) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), load average $load at the start"
echo
echo "| run | min ms | median ms | floor | floor min ms | floor median ms | ratio min | ratio median |"
echo "| --- | ---: | ---: | --- | ---: | ---: | ---: | ---: |"
row() {
  local name="$1" label="$2" floorname="$3" floorlabel="$4"
  local min med fmin fmed
  min=$(stat "$label" min); med=$(stat "$label" median)
  fmin=$(stat "$floorlabel" min); fmed=$(stat "$floorlabel" median)
  echo "| $name | $min | $med | $floorname | $fmin | $fmed | $(ratio "$min" "$fmin") | $(ratio "$med" "$fmed") |"
}
row "one-shot '3 ft' cm" oneshot "trivial C" floor
row "-c" check "trivial C" floor
row "'3 ft' then ? (-q)" conformable "trivial C" floor
row "100 000 pairs, -q" batch "cat" catfloor

# Peak resident memory: the median of five runs, of the program itself
# (no shell in between).
peak() {
  local i
  for i in 1 2 3 4 5; do
    if [ -x /usr/bin/time ]; then
      eval "/usr/bin/time -f %M -o '$work/rss' $1" >/dev/null 2>&1
      tail -n 1 "$work/rss"
    else
      eval "'$work/peakrss' $1" 2>/dev/null
    fi
  done | sort -n | sed -n 3p
}
echo
echo "| peak resident memory | KiB |"
echo "| --- | ---: |"
echo "| one-shot '3 ft' cm | $(peak "$oneshot") |"
echo "| trivial C | $(peak "$trivial") |"

if [ $growth = 1 ]; then
  sizes="3000 10000 20000"
  for n in $sizes; do
    python3 "$here/gendb.py" "$n" -o "$work/syn$n.units"
  done
  for ((r = 0; r < rounds; r++)); do
    echo "growth round $((r + 1)) of $rounds" >&2
    for n in $sizes; do
      measure "check$n" $slow direct "$quorvex -q -c -f '$work/syn$n.units'"
      measure "oneshot$n" $fast direct "$quorvex -f '$work/syn$n.units' '3 ft' cm"
    done
  done
  echo
  echo "Synthetic databases from gendb.py (quorvex -f FILE):"
  echo
  echo "| units | -c min ms | -c median ms | -c vs 3000 | one-shot min ms | one-shot median ms | one-shot vs 3000 |"
  echo "| ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
  for n in $sizes; do
    echo "| $n | $(stat "check$n" min) | $(stat "check$n" median) |" \
      "$(ratio "$(stat "check$n" median)" "$(stat check3000 median)") |" \
      "$(stat "oneshot$n" min) | $(stat "oneshot$n" median) |" \
      "$(ratio "$(stat "oneshot$n" median)" "$(stat oneshot3000 median)") |"
  done
fi
