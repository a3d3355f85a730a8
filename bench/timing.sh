#!/bin/bash
# timing.sh: whole-process timings of quorvex, each beside the floors measured
# in the same run: a one-shot conversion with a warm cache, on the first run,
# with a read-only home, without a home and with a missing cache folder; -c,
# '?' and the piped batch; peak memory; instruction counts; and how -c and a
# conversion grow with the size of the database.  See bench/README.md.
#
# Usage: timing.sh [-b BUILD] [-f UNITSFILE] [-r ROUNDS] [--installed] [--quick]
#                  [--no-growth] [--no-instructions]
#   -b BUILD      build directory holding quorvex (default: ../build)
#   --installed   measure the build installed in a scratch prefix (cmake
#                 --install), with the images of the database beside its
#                 data file, instead of the program in BUILD
#   -f UNITSFILE  data file passed to every run with -f (default: the one the
#                 program finds beside itself)
#   -r ROUNDS     rounds of interleaved measurements (default 5)
#   --quick       fewer runs per round, for a first look
#   --no-growth   skip the synthetic databases
#   --no-instructions  skip the instruction counts (valgrind)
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
instructions=1
installed=0
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build="$2"; shift 2 ;;
    -f) unitsfile="$(realpath "$2")"; shift 2 ;;
    -r) rounds="$2"; shift 2 ;;
    --installed) installed=1; shift ;;
    --quick) quick=1; shift ;;
    --no-growth) growth=0; shift ;;
    --no-instructions) instructions=0; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "timing.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
quorvex="$(realpath "$build")/quorvex"
[ -x "$quorvex" ] || { echo "timing.sh: no program at $quorvex" >&2; exit 1; }
datafile="${unitsfile:-$(dirname "$quorvex")/definitions.units}"

# Runs per command in one round: the quick ones, and the slow ones (the
# batch and the checks of big databases).
if [ $quick = 1 ]; then fast=5; slow=1; else fast=20; slow=3; fi

work="$(mktemp -d /tmp/quorvex-timing.XXXXXX)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
if [ $installed = 1 ]; then
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  quorvex="$work/prefix/bin/quorvex"
  datafile="${unitsfile:-$work/prefix/share/units/definitions.units}"
fi
# The data file beside the program (or the one given with -f) and nothing
# else: no personal units file or exchange rates, whatever the caller has.
mkdir -p "$work/home"
unset UNITSFILE MYUNITSFILE XDG_DATA_HOME XDG_CACHE_HOME
export HOME="$work/home"
load="$(sed 's/ [0-9]*\/.*//' /proc/loadavg)"

# The floors of any process: a C program that returns 0, linked dynamically
# and, where the C library has a static archive, statically.
printf 'int main(void) { return 0; }\n' >"$work/trivial.c"
cc -O2 -o "$work/trivial" "$work/trivial.c"
trivial="$work/trivial"
trivialstatic=""
if cc -O2 -static -o "$work/trivial-static" "$work/trivial.c" 2>/dev/null; then
  trivialstatic="$work/trivial-static"
fi

# The timer: runs a program RUNS times without a shell, with standard
# output and error on /dev/null, and prints the wall time of each run in
# seconds.  Before each run it runs PREPARE with sh (untimed), unless that
# is empty.  Standard input is /dev/null ("none"), the file INPUT ("file"),
# or a pipe that the timer fills from INPUT ("pipe"), as cat would.
cat >"$work/runtimes.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
int main(int argc, char **argv) {
  if (argc < 6) return 2;
  int runs = atoi(argv[1]);
  const char *mode = argv[2], *input = argv[3], *prepare = argv[4];
  char *data = NULL;
  size_t size = 0;
  if (!strcmp(mode, "pipe")) {
    FILE *f = fopen(input, "rb");
    struct stat st;
    if (!f || fstat(fileno(f), &st)) return 1;
    size = st.st_size;
    data = malloc(size ? size : 1);
    if (!data || fread(data, 1, size, f) != size) return 1;
    fclose(f);
  }
  for (int i = 0; i < runs; i++) {
    if (*prepare && system(prepare) != 0) return 1;
    int fds[2] = {-1, -1};
    if (data && pipe(fds)) return 1;
    double start = now();
    pid_t child = fork();
    if (child == 0) {
      int in = data ? fds[0] : open(!strcmp(mode, "file") ? input : "/dev/null", O_RDONLY);
      int out = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      if (data) close(fds[1]);
      execv(argv[5], argv + 5);
      _exit(127);
    }
    if (data) {
      close(fds[0]);
      for (size_t done = 0; done < size;) {
        ssize_t n = write(fds[1], data + done, size - done);
        if (n <= 0) break;
        done += n;
      }
      close(fds[1]);
    }
    int status;
    waitpid(child, &status, 0);
    double end = now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    printf("%.9f\n", end - start);
  }
  return 0;
}
EOF
cc -O2 -o "$work/runtimes" "$work/runtimes.c"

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

fileargs=()
[ -n "$unitsfile" ] && fileargs=(-f "$unitsfile")

# The batch: 100 000 conversions, a have line and a want line each (10 000
# of them for the instruction counts).
pairs=100000
awk 'BEGIN {
  n = split("3 ft|cm|60 mph|km/hr|2 btu + 450 ft lbf|J|3 acre ft|gallon|" \
            "tempF(75)|tempC|1 mile|ft;inch|7 kWh|btu|5 lb|kg|" \
            "100 km|mile|1 atm|psi", p, "|")
  for (i = 0; i < 100000; i++) {
    k = (i % (n / 2)) * 2 + 1
    print p[k]; print p[k + 1]
  }
}' >"$work/batch.in"
head -n 20000 "$work/batch.in" >"$work/batch10k.in"
printf '3 ft\n?\n' >"$work/conformable.in"

# The homes of the conditions.  A read-only home is a bind mount made
# read-only in a private mount namespace when the script runs as root
# (whom permissions do not stop), else a folder without write permission.
mkdir -p "$work/firsthome" "$work/readonly" "$work/xdghome"
rocmd=()
if [ "$(id -u)" = 0 ]; then
  romount="mount --bind '$work/readonly' '$work/readonly' && mount -o remount,bind,ro '$work/readonly' '$work/readonly'"
  if unshare -m --propagation private sh -c "$romount && ! touch '$work/readonly/probe' 2>/dev/null"; then
    rocmd=(unshare -m --propagation private sh -c "$romount && exec \"\$@\"" sh)
  else
    echo "timing.sh: cannot make a read-only home as root: that row is left out" >&2
    rocmd=(none)
  fi
else
  chmod a-w "$work/readonly"
fi

# evict FILE...: drops the files from the page cache where the system
# allows it, so that every set of runs starts from the same state of the
# program's pages, whether it was just linked or not.  A file just written
# has dirty pages, which the kernel keeps: each is written back first.
evict() {
  local f
  for f in "$@"; do
    sync "$f" 2>/dev/null || sync
    dd if="$f" iflag=nocache count=0 status=none 2>/dev/null || true
  done
}

# condition NAME: sets wrap, the command that runs the timer in that
# condition's environment, and prepare, what runs before each run.
condition() {
  prepare=""
  case "$1" in
    warm) wrap=(env HOME="$work/home") ;;
    first)
      wrap=(env HOME="$work/firsthome")
      prepare="rm -rf '$work/firsthome/.cache'" ;;
    readonly) wrap=("${rocmd[@]}" env HOME="$work/readonly") ;;
    nohome) wrap=(env -u HOME) ;;
    missinghome) wrap=(env HOME="$work/does-not-exist") ;;
    missingcache)
      # Missing when each set starts; whatever the runs make of it stays
      # for the rest of the set.
      rm -rf "$work/xdgmissing"
      wrap=(env HOME="$work/xdghome" XDG_CACHE_HOME="$work/xdgmissing") ;;
  esac
}

# measure LABEL RUNS MODE INPUT COMMAND...: appends RUNS wall times in
# seconds, one a line, to $work/LABEL.times, in the environment set by
# condition, after evicting the programs and the data file and one untimed
# run.
measure() {
  local label="$1" runs="$2" mode="$3" input="$4"
  shift 4
  evict "$1" "$quorvex" "$trivial" ${trivialstatic:+"$trivialstatic"} "$datafile"
  "${wrap[@]}" "$work/runtimes" 1 "$mode" "$input" "$prepare" "$@" >/dev/null &&
    "${wrap[@]}" "$work/runtimes" "$runs" "$mode" "$input" "$prepare" "$@" >>"$work/$label.times" ||
    { echo "timing.sh: failed: $*" >&2; exit 1; }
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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
rate() { awk -v ms="$1" -v n="$pairs" 'BEGIN { printf "%.0f", n / (ms / 1000) }'; }

oneshot=("$quorvex" "${fileargs[@]}" '3 ft' cm)
check=("$quorvex" -q -c "${fileargs[@]}")
batchcmd=("$quorvex" -q "${fileargs[@]}")
conditions="warm first readonly nohome missinghome missingcache"
[ "${rocmd[0]:-}" = none ] && conditions="warm first nohome missinghome missingcache"

# The sets of one round, in order; odd rounds go through them backwards,
# so that neither a run nor its floors always come first.
sets=(floor)
[ -n "$trivialstatic" ] && sets+=(staticfloor)
for c in $conditions; do sets+=("oneshot-$c"); done
sets+=(check conformable batch catfloor)
runset() {
  condition warm
  case "$1" in
    floor) measure floor $fast none - "$trivial" ;;
    staticfloor) measure staticfloor $fast none - "$trivialstatic" ;;
    oneshot-*)
      condition "${1#oneshot-}"
      measure "$1" $fast none - "${oneshot[@]}" ;;
    check) measure check $fast none - "${check[@]}" ;;
    conformable) measure conformable $fast file "$work/conformable.in" "${batchcmd[@]}" ;;
    batch) measure batch $slow pipe "$work/batch.in" "${batchcmd[@]}" ;;
    catfloor) measure catfloor $slow pipe "$work/batch.in" "$(command -v cat)" ;;
  esac
}

# The warm image exists before the first round.
"${oneshot[@]}" >/dev/null
for ((r = 0; r < rounds; r++)); do
  echo "round $((r + 1)) of $rounds" >&2
  if [ $((r % 2)) = 0 ]; then
    for ((i = 0; i < ${#sets[@]}; i++)); do runset "${sets[i]}"; done
  else
    for ((i = ${#sets[@]} - 1; i >= 0; i--)); do runset "${sets[i]}"; done
  fi
done

describe() {
  case "$1" in
    warm) echo "warm cache" ;;
    first) echo "first run (no image yet)" ;;
    readonly) echo "read-only home" ;;
    nohome) echo "HOME unset" ;;
    missinghome) echo "HOME does not exist" ;;
    missingcache) echo "XDG_CACHE_HOME does not exist" ;;
  esac
}

echo "# quorvex whole-process timings"
echo
echo "- program: $quorvex$([ $installed = 1 ] && echo " (installed in a scratch prefix, with the images of the database beside its data file)")"
echo "- data file: ${unitsfile:-the one beside the program}"
echo "- timer: fork, exec and wait, no shell; pinned to CPU ${TIMING_PINNED:-none}; $rounds rounds, interleaved; page cache evicted before each set"
echo "- machine: $(nproc --all) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), load average $load at the start"
echo
fmin=$(stat floor min); fmed=$(stat floor median)
smin=""; smed=""
if [ -n "$trivialstatic" ]; then smin=$(stat staticfloor min); smed=$(stat staticfloor median); fi
echo "| run | min ms | median ms | ratio min | ratio median | static ratio min | static ratio median |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
echo "| trivial C, dynamic | $fmin | $fmed | 1.00 | 1.00 | | |"
[ -n "$trivialstatic" ] && echo "| trivial C, static | $smin | $smed | | | 1.00 | 1.00 |"
row() {
  local name="$1" label="$2" min med
  min=$(stat "$label" min); med=$(stat "$label" median)
  if [ -n "$trivialstatic" ]; then
    echo "| $name | $min | $med | $(ratio "$min" "$fmin") | $(ratio "$med" "$fmed") | $(ratio "$min" "$smin") | $(ratio "$med" "$smed") |"
  else
    echo "| $name | $min | $med | $(ratio "$min" "$fmin") | $(ratio "$med" "$fmed") | | |"
  fi
}
for c in $conditions; do row "one-shot '3 ft' cm, $(describe "$c")" "oneshot-$c"; done
row "-c, warm cache" check
row "'3 ft' then ? (-q), warm cache" conformable
echo
bmin=$(stat batch min); bmed=$(stat batch median)
echo "| piped batch, -q, warm cache | min ms | median ms | conversions/s by the min | conversions/s by the median |"
echo "| --- | ---: | ---: | ---: | ---: |"
echo "| 100 000 pairs | $bmin | $bmed | $(rate "$bmin") | $(rate "$bmed") |"
echo "| floor: the same input piped to cat | $(stat catfloor min) | $(stat catfloor median) | | |"

# Instruction counts do not depend on the load: one run of each under
# callgrind.  The static floor and the static program are counted as they
# run; valgrind starts a dynamic program at its loader.
if [ $instructions = 1 ] && command -v valgrind >/dev/null; then
  echo "instruction counts" >&2
  # count INPUT COMMAND...: the instructions of one run, in the environment
  # set by condition (after its prepare).
  count() {
    local input="$1"
    shift
    [ -n "$prepare" ] && sh -c "$prepare"
    "${wrap[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
      <"$input" >/dev/null 2>"$work/callgrind.log" ||
      { cat "$work/callgrind.log" >&2; exit 1; }
    sed -n 's/.*Collected : //p' "$work/callgrind.log"
  }
  condition warm
  ifloor=$(count /dev/null "$trivial")
  istatic=""
  [ -n "$trivialstatic" ] && istatic=$(count /dev/null "$trivialstatic")
  irow() {
    local n="$1"
    shift
    if [ -n "$istatic" ]; then
      echo "| $n | $1 | $(ratio "$1" "$ifloor") | $(ratio "$1" "$istatic") |"
    else
      echo "| $n | $1 | $(ratio "$1" "$ifloor") | |"
    fi
  }
  echo
  echo "| instructions (callgrind) | count | ratio to dynamic floor | ratio to static floor |"
  echo "| --- | ---: | ---: | ---: |"
  echo "| trivial C, dynamic | $ifloor | 1.00 | |"
  [ -n "$istatic" ] && echo "| trivial C, static | $istatic | | 1.00 |"
  for c in $conditions; do
    condition "$c"
    irow "one-shot '3 ft' cm, $(describe "$c")" "$(count /dev/null "${oneshot[@]}")"
  done
  condition warm
  ibatch=$(count "$work/batch10k.in" "${batchcmd[@]}")
  irow "10 000 pairs, -q, warm cache" "$ibatch"
  echo
  echo "The batch takes $(awk -v i="$ibatch" 'BEGIN { printf "%.0f", i / 10000 }') instructions a conversion, start-up included."
fi

# Peak resident memory: the median of five runs, of the program itself
# (no shell in between).
peak() {
  local i
  for i in 1 2 3 4 5; do
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
      tail -n 1 "$work/rss"
    else
      "$work/peakrss" "$@" 2>/dev/null
    fi
  done | sort -n | sed -n 3p
}
echo
echo "| peak resident memory | KiB |"
echo "| --- | ---: |"
echo "| one-shot '3 ft' cm | $(peak "${oneshot[@]}") |"
echo "| trivial C | $(peak "$trivial") |"

if [ $growth = 1 ]; then
  sizes="3000 10000 20000"
  for n in $sizes; do
    python3 "$here/gendb.py" "$n" -o "$work/syn$n.units"
  done
  condition warm
  for ((r = 0; r < rounds; r++)); do
    echo "growth round $((r + 1)) of $rounds" >&2
    for n in $sizes; do
      measure "check$n" $slow none - "$quorvex" -q -c -f "$work/syn$n.units"
      measure "oneshot$n" $fast none - "$quorvex" -f "$work/syn$n.units" '3 ft' cm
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
