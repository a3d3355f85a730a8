#!/bin/sh
# run.sh: builds the fuzz harnesses with clang and runs them side by side, or
# replays saved inputs through one of them.  See fuzz/README.md.
#
#   fuzz/run.sh [-t SECONDS] [-j JOBS] [-s] [-n] [TARGET[:JOBS]...]
#   fuzz/run.sh -r TARGET FILE...
#
#   -t SECONDS  how long each target runs (default 600)
#   -j JOBS     fuzzing processes per target (default: the cores shared out)
#   -s          stop a target at its first finding instead of going on
#   -n          no build: use the harnesses already built in $BUILD
#   -r          replay FILE... through TARGET (twice each, as the program
#               keeps a cache between runs) and show the top frames
#
# Targets: conversion datafile interactive numformat image (default: all five);
# TARGET:JOBS gives one target its own number of processes.
# Environment: SRC (source tree, default the one holding this script), BUILD
# (build directory, default $SRC/build-fuzz), OUT (runs, default
# $BUILD/fuzz-runs), QUORVEX_FUZZ_UNITS (the database, default
# data/definitions.units), FUZZFLAGS (more libFuzzer flags).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
SRC=${SRC:-$(dirname "$here")}
BUILD=${BUILD:-$SRC/build-fuzz}
OUT=${OUT:-$BUILD/fuzz-runs}
ALL="conversion datafile interactive numformat image"

seconds=600
jobs=
stop=0
build=1
replay=0
while getopts t:j:snr opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    s) stop=1 ;;
    n) build=0 ;;
    r) replay=1; build=0 ;;
    *) sed -n '5,14p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [ $build = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" --target fuzz_conversion fuzz_datafile fuzz_interactive \
    fuzz_numformat fuzz_image quorvex >/dev/null
fi

mkdir -p "$OUT"
# Sanitizer reports name the source lines of every frame.
export ASAN_OPTIONS=${ASAN_OPTIONS:-symbolize=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

if [ $replay = 1 ]; then
  target=$1
  shift
  for input in "$@"; do
    echo "== $input"
    "$BUILD/fuzz/fuzz_$target" -runs=2 -timeout=2 -rss_limit_mb=2048 "$input" </dev/null 2>&1 |
      grep -E 'runtime error|ERROR:|quorvex-fuzz==|Timeout|out-of-memory|^ +#[0-9]+ ' |
      grep -vE 'libFuzzer|__sanitizer|fuzzer::|libc_start|_start |asan_|__interceptor' |
      head -8 || true
  done
  exit 0
fi

targets=${*:-$ALL}
count=$(echo $targets | wc -w)
if [ -z "$jobs" ]; then
  jobs=$(( $(nproc) / count ))
  [ "$jobs" -ge 1 ] || jobs=1
fi

for spec in $targets; do
  target=${spec%%:*}
  n=$jobs
  case $spec in *:*) n=${spec#*:} ;; esac
  dir=$OUT/$target
  mkdir -p "$dir/corpus" "$dir/crashes"
  cp -n "$here/corpus/$target/"* "$dir/corpus/" 2>/dev/null || true
  if [ $stop = 1 ]; then
    mode="-jobs=$n -workers=$n"
  else
    # Fork mode goes on after crashes, timeouts and running out of memory,
    # and restarts its workers, which keeps the growing tables in check.
    mode="-fork=$n -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
  fi
  echo "$target: $n processes for $seconds s, log $dir/log.txt"
  (cd "$dir" && exec "$BUILD/fuzz/fuzz_$target" $mode -max_total_time="$seconds" -timeout=2 \
     -rss_limit_mb=2048 -dict="$here/quorvex.dict" -artifact_prefix="$dir/crashes/" \
     -print_final_stats=1 ${FUZZFLAGS:-} corpus </dev/null >"$dir/log.txt" 2>&1) &
done
wait || true

echo
for spec in $targets; do
  target=${spec%%:*}
  dir=$OUT/$target
  stats=$(grep -E '^#[0-9]+.*(cov|DONE)' "$dir/log.txt" | tail -1)
  found=$(find "$dir/crashes" -type f | wc -l)
  echo "$target: $stats"
  echo "$target: $found saved inputs in $dir/crashes"
done
