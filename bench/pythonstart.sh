#!/bin/sh
# pythonstart.sh: how long a Python process takes to import quorvex and make
# its first conversion, beside the interpreter's own start (python -c pass)
# and, when it is installed, the same with pint, all timed in one
# interleaved run.  See bench/README.md.
#
# Usage: pythonstart.sh [-b BUILD]... [-p PYTHON] [-n RUNS]
#   -b BUILD   build directory whose python/ folder holds the package
#              (default: ../build); given more than once, each build's
#              runs are interleaved with the others', to compare them
#   -p PYTHON  the interpreter (default: /usr/bin/python3, where Debian's
#              python3-pint lives, else python3); a pyenv shim or similar
#              is resolved to the interpreter it starts
#   -n RUNS    runs of each command (default 200)
# Each quorvex run uses a cache folder of its own that holds the database
# image (warm cache, written by a first run that is not counted); the runs
# marked "no cache" have neither HOME nor XDG_CACHE_HOME, so the library
# reads the data file each time.
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
builds=""
python=""
runs=200
while [ $# -gt 0 ]; do
  case "$1" in
    -b) builds="$builds $(cd "$2/python" && pwd)"; shift 2 ;;
    -p) python="$2"; shift 2 ;;
    -n) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [-b BUILD] [-p PYTHON] [-n RUNS]" >&2; exit 2 ;;
  esac
done
if [ -z "$python" ]; then
  if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=python3; fi
fi
python="$("$python" -c 'import sys; print(sys.executable)')"
[ -n "$builds" ] || builds="$(cd "$here/../build/python" && pwd)"

# Each package as pip or cmake --install leaves it: compiled once.
for package in $builds; do
  "$python" -m compileall -q "$package/quorvex"
done
cache="$(mktemp -d)"
trap 'rm -rf "$cache"' EXIT

"$python" - "$cache" "$runs" $builds <<'EOF'
import os, statistics, subprocess, sys, time

cache, runs, packages = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
python = sys.executable
# Every command prints the nanoseconds its own work took, measured inside
# the process, so the interpreter's start is out of that figure.
TIMED = ("import time; t = time.perf_counter_ns()\n%s\n"
         "print(time.perf_counter_ns() - t)")
QUORVEX = TIMED % 'import quorvex; quorvex.convert("3 ft", "cm")'
commands = [("python -c pass", "pass", {})]
for n, package in enumerate(packages):
    # A package's label: its build folder, as short as tells them apart.
    name = "" if len(packages) == 1 else " " + os.path.relpath(os.path.dirname(package))
    commands += [
        ("quorvex%s, warm cache" % name, QUORVEX,
         {"PYTHONPATH": package, "XDG_CACHE_HOME": os.path.join(cache, str(n))}),
        ("quorvex%s, no cache" % name, QUORVEX, {"PYTHONPATH": package, "HOME": None}),
    ]
probe = subprocess.run([python, "-c", "import pint"], capture_output=True)
if probe.returncode == 0:
    commands.append(("pint", TIMED % ("import pint; u = pint.UnitRegistry()\n"
                                      "(3 * u.foot).to(u.centimeter)"), {}))
else:
    print("pint is not installed for %s: no pint runs" % python)


def environment(extra):
    env = dict(os.environ)
    env.pop("XDG_CACHE_HOME", None)
    for name, value in extra.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


prepared = [(label, [python, "-c", code], environment(extra)) for label, code, extra in commands]
for _, argv, env in prepared:  # writes the image; not counted
    subprocess.run(argv, env=env, check=True, stdout=subprocess.DEVNULL)
wall = {label: [] for label, _, _ in prepared}
inside = {label: [] for label, _, _ in prepared}
for _ in range(runs):
    for label, argv, env in prepared:
        start = time.perf_counter_ns()
        out = subprocess.run(argv, env=env, check=True, stdout=subprocess.PIPE).stdout
        wall[label].append((time.perf_counter_ns() - start) / 1e6)
        if out.strip():
            inside[label].append(int(out) / 1e6)

floor = wall["python -c pass"]
print("%d runs of each, interleaved; %s" % (runs, python))
width = max(len(label) for label, _, _ in prepared)
print("%-*s %9s %9s %11s %11s %9s %9s" % (width, "", "wall min", "median", "-floor min",
                                          "-floor med", "in min", "in med"))
for label, _, _ in prepared:
    w = wall[label]
    row = "%-*s %9.2f %9.2f" % (width, label, min(w), statistics.median(w))
    if label != "python -c pass":
        row += " %11.2f %11.2f" % (min(w) - min(floor), statistics.median(w) - statistics.median(floor))
        row += " %9.2f %9.2f" % (min(inside[label]), statistics.median(inside[label]))
    print(row)
print("(milliseconds; 'in' is the import and first conversion timed inside the process)")
EOF
