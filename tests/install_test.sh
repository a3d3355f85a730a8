#!/bin/sh
# Installs the build into a scratch prefix and checks that the installed
# program finds its data files in PREFIX/share/units.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="$prefix/share/units/definitions.units"
found=$(cd / && env -i HOME="$prefix" "$prefix/bin/quorvex" -U)
if [ "$found" != "$expected" ]; then
  echo "installed program found '$found', expected '$expected'" >&2
  exit 1
fi
answer=$(cd / && env -i HOME="$prefix" "$prefix/bin/quorvex" '3 ft' cm)
if [ "$answer" != "$(printf '\t* 91.44\n\t/ 0.010936133')" ]; then
  echo "installed program answered '$answer'" >&2
  exit 1
fi
test -f "$prefix/share/units/locale_map.txt"
