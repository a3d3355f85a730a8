#!/bin/sh
# Installs the Python package from the checkout with pip into a scratch
# folder and converts with it there, from an empty folder.
# Usage: pip_test.sh PYTHON TOP
set -eu
python=$1
top=$2
# The interpreter given, or else the system's, whichever has the three
# packages that a build without isolation needs.
found=
for candidate in "$python" /usr/bin/python3; do
  if "$candidate" -c 'import setuptools, pip, wheel' 2>/dev/null; then
    found=$candidate
    break
  fi
done
[ -n "$found" ] || { echo "no python3 with pip, setuptools and wheel: skipped"; exit 77; }
python=$found
target=$(mktemp -d)
trap 'rm -rf "$target"' EXIT
# From a copy of what the build reads, so that nothing is written into the
# checkout and two builds' tests cannot meet.
mkdir "$target/checkout" "$target/checkout/data" "$target/checkout/packaging"
cp -R "$top/setup.py" "$top/pyproject.toml" "$top/CMakeLists.txt" "$top/src" "$top/include" \
  "$top/python" "$target/checkout/"
cp "$top/data/definitions.units" "$target/checkout/data/"
cp -R "$top/packaging/library" "$target/checkout/packaging/"
rm -rf "$target/checkout/python/quorvex.egg-info"
(cd "$target/checkout" && "$python" -m pip install --quiet --no-build-isolation --no-deps --target "$target/packages" .) \
  > "$target/log" 2>&1 || { cat "$target/log"; exit 1; }
mkdir "$target/empty"
cd "$target/empty"
factor=$(PYTHONPATH="$target/packages" "$python" -B -c 'import quorvex; print(quorvex.convert("3 ft", "cm").factor)')
[ "$factor" = 91.44 ] || { echo "the installed package answered '$factor'"; exit 1; }
test -f "$target/packages/quorvex/definitions.units"
