#!/bin/sh
# run.sh: builds bison parsers from the expression grammar (src/expr/grammar.y)
# and compare.cc against the quorvexdriver library, checks the parser tables,
# then compares the parsers.
#
#   tools/parsercheck/run.sh [BUILDDIR] [compare options...]
#
# BUILDDIR (default /tmp/build-parsercheck) is a CMake build of the
# repository; the library is built there when missing or out of date.
# Needs bison, cmake and g++.  Example, writing the golden table:
#   tools/parsercheck/run.sh /tmp/build-parsercheck -n 250000 -s 2 -g tests/data/parser-golden.txt
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=/tmp/build-parsercheck
case ${1:-} in
  ''|-*) ;;
  *) build=$1; shift ;;
esac
out=$build/parsercheck

command -v bison >/dev/null || { echo "run.sh: bison is needed (apt-get install bison)" >&2; exit 2; }
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target quorvexdriver >/dev/null
mkdir -p "$out"

python3 -B "$root/tools/lalrgen.py" --bison "$out/grammar.y"
bison -o "$out/parser.cc" --xml="$out/parser.xml" "$out/grammar.y"
bison -Fapi.prefix='{pd}' -Dlr.default-reduction=accepting -o "$out/variant.cc" "$out/grammar.y"
python3 -B "$here/tablecheck.py" "$out/parser.xml" "$root/src/expr/parsetables.inc"

flags="-std=c++17 -O2 -g -I$root/src -I$root"
g++ $flags -c -o "$out/parser.o" "$out/parser.cc"
g++ $flags -DCHECKVARIANT_PD -c -o "$out/variant.o" "$out/variant.cc"
g++ $flags -Wall -Wextra -c -o "$out/compare.o" "$here/compare.cc"
# The layers' libraries, each before the ones it calls.
libs=
for layer in driver assist search output database engine env state common; do
  libs="$libs $build/src/libquorvex$layer.a"
done
g++ -o "$out/compare" "$out/compare.o" "$out/parser.o" "$out/variant.o" $libs -lm

cd "$root"
exec "$out/compare" -u "$here/check.units" "$@"
