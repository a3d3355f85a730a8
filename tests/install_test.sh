#!/bin/sh
# Installs the build into a scratch prefix and checks that the installed
# program finds its data files in PREFIX/share/units and converts from an
# empty folder with an environment holding only PATH, and that the manual
# pages and the bash completion are installed.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="$prefix/share/units/definitions.units"
mkdir "$prefix/empty"
found=$(cd "$prefix/empty" && env -i PATH=/usr/bin:/bin "$prefix/bin/quorvex" -U)
if [ "$found" != "$expected" ]; then
  echo "installed program found '$found', expected '$expected'" >&2
  exit 1
fi
answer=$(cd "$prefix/empty" && env -i PATH=/usr/bin:/bin "$prefix/bin/quorvex" '3 ft' cm)
if [ "$answer" != "$(printf '\t* 91.44\n\t/ 0.010936133')" ]; then
  echo "installed program answered '$answer'" >&2
  exit 1
fi
# It answers from the images installed beside its data file, made for this
# prefix: no cache is written.
mkdir "$prefix/home"
answer=$(cd "$prefix/empty" && env -i HOME="$prefix/home" "$prefix/bin/quorvex" '3 ft' cm)
if [ "$answer" != "$(printf '\t* 91.44\n\t/ 0.010936133')" ] || [ -e "$prefix/home/.cache" ]; then
  echo "installed program did not answer from its installed image: '$answer'" >&2
  exit 1
fi
test -f "$prefix/share/units/locale_map.txt"
test -x "$prefix/bin/quorvex-update-currency"
test -f "$prefix/share/bash-completion/completions/quorvex"
# The pages are compressed wherever gzip is found.
for page in quorvex quorvex-update-currency; do
  file=$(ls "$prefix/share/man/man1/$page.1.gz" "$prefix/share/man/man1/$page.1" 2>/dev/null | head -1)
  test -n "$file" || { echo "the manual page $page.1 is not installed" >&2; exit 1; }
done
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man -l "$prefix"/share/man/man1/quorvex.1* 2>&1 | col -b)
  case $page in
    *SYNOPSIS*"You have:"*) ;;
    *) echo "man -l does not show the page: $(echo "$page" | head -5)" >&2; exit 1 ;;
  esac
fi
