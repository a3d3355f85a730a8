#!/bin/bash
# micro.sh: runs the hotpaths micro-benchmarks against a units database and
# against synthetic ones of 3 000, 10 000 and 20 000 units, and prints one
# table of the medians.  See bench/README.md.
#
# Usage: micro.sh [-b BUILD] [-f UNITSFILE] [-r REPETITIONS] [-- BENCHMARK-OPTIONS]
#   -b BUILD        build directory holding hotpaths (default: ../build)
#   -f UNITSFILE    the real database (default: data/definitions.units)
#   -r REPETITIONS  repetitions of each benchmark, the median is shown (default 3)
# Environment: TIMING_CPU, the processor to pin to (default: the last one
# allowed).
set -eu

if [ -z "${TIMING_PINNED:-}" ] && command -v taskset >/dev/null; then
  export TIMING_PINNED="${TIMING_CPU:-$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')}"
  exec taskset -c "$TIMING_PINNED" "$0" "$@"
fi

here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build"
unitsfile="$here/../data/definitions.units"
repetitions=3
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build="$2"; shift 2 ;;
    -f) unitsfile="$(realpath "$2")"; shift 2 ;;
    -r) repetitions="$2"; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "micro.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
hotpaths="$(realpath "$build")/hotpaths"
[ -x "$hotpaths" ] || { echo "micro.sh: no program at $hotpaths" >&2; exit 1; }

work="$(mktemp -d /tmp/quorvex-micro.XXXXXX)"
trap 'rm -rf "$work"' EXIT

names="real"
cp "$unitsfile" "$work/real.units"
for n in 3000 10000 20000; do
  python3 "$here/gendb.py" "$n" -o "$work/syn$n.units"
  names="$names syn$n"
done
for name in $names; do
  echo "running against $name" >&2
  QUORVEX_BENCH_UNITS="$work/$name.units" "$hotpaths" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=json "$@" >"$work/$name.json"
done

python3 - "$work" $names <<'EOF'
import json, sys
work, names = sys.argv[1], sys.argv[2:]
rows, units = {}, {}
for name in names:
    for b in json.load(open("%s/%s.json" % (work, name)))["benchmarks"]:
        # The median of the repetitions, or the one run when there is one.
        if b.get("aggregate_name", "median") != "median":
            continue
        label = b["run_name"].replace("/manual_time", "")
        if label.startswith("BM_lookup"):
            # Each iteration resolves several names: show the time per name.
            cell = (1e9 / b["items_per_second"], "/name")
        else:
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            cell = (b["real_time"] * scale, "")
        rows.setdefault(label, {})[name] = cell
        if "units" in b:
            units[name] = int(b["units"])
header = ["%s (%s units)" % (n, units.get(n, "?")) for n in names]
print("| benchmark | " + " | ".join(header) + " |")
print("| --- |" + " ---: |" * len(names))
for label, cells in rows.items():
    out = []
    for name in names:
        if name in cells:
            ns, suffix = cells[name]
            for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3), ("ns", 1)):
                if ns >= size or unit == "ns":
                    out.append("%.3g %s%s" % (ns / size, unit, suffix))
                    break
        else:
            out.append("-")
    print("| %s | %s |" % (label, " | ".join(out)))
EOF
