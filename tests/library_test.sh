#!/bin/sh
# Installs the build into a scratch prefix, compiles the example program of
# doc/api.md against the installed library with pkg-config, and checks that
# it prints what the document says, with the data file named and found by
# itself; then builds it once more through the installed CMake package.
set -eu
build=$1
doc=$2
command -v cc >/dev/null && command -v pkg-config >/dev/null || { echo "no cc or pkg-config: skipped"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name quorvex.pc)")
libdir=$(dirname "$pcdir")
# The first C block of the document, and the block after "It prints:".
awk '/^```c$/ { on = 1; next } /^```$/ { if (on) exit } on' "$doc" > "$prefix/example.c"
awk '/^It prints:/ { want = 1; next } want && /^```$/ { if (on) exit; on = 1; next } on' "$doc" > "$prefix/expected"
test -s "$prefix/example.c"
test -s "$prefix/expected"
cc -Wall -Werror "$prefix/example.c" $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs quorvex) \
  -o "$prefix/example"
mkdir "$prefix/empty"
for args in "$prefix/share/units/definitions.units" ""; do
  (cd "$prefix/empty" && env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH="$libdir" "$prefix/example" $args) \
    > "$prefix/printed"
  if ! cmp -s "$prefix/expected" "$prefix/printed"; then
    echo "the example (arguments '$args') printed:" >&2
    cat "$prefix/printed" >&2
    diff "$prefix/expected" "$prefix/printed" >&2 || true
    exit 1
  fi
done
# The soname is versioned, and only the quorvex_ functions are exported.
readelf -d "$libdir/libquorvex.so" | grep -q 'SONAME.*libquorvex\.so\.[0-9]'
if nm -D --defined-only "$libdir/libquorvex.so" | awk '$2 == "T" && $3 !~ /^quorvex_/' | grep .; then
  echo "the shared library exports more than the quorvex_ functions" >&2
  exit 1
fi
# The static library exports nothing of the engine either: its objects are
# joined into one whose other names are local.
if nm "$libdir/libquorvex.a" | awk '$2 ~ /^[TDBR]$/ && $3 !~ /^quorvex_/' | grep .; then
  echo "the static library exports more than the quorvex_ functions" >&2
  exit 1
fi
# The static library, linked by a C program through the CMake package.
mkdir "$prefix/cmake"
cat > "$prefix/cmake/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.18)
project(example C CXX)
find_package(quorvex 2 REQUIRED)
add_executable(example ../example.c)
target_link_libraries(example PRIVATE quorvex::quorvex_static)
END
cmake -S "$prefix/cmake" -B "$prefix/cmake/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/cmake/build" >/dev/null
"$prefix/cmake/build/example" "$prefix/share/units/definitions.units" > "$prefix/printed"
cmp "$prefix/expected" "$prefix/printed"
