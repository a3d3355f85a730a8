#!/bin/sh
# valgrind_session.sh: runs one representative interactive session of the
# built program under valgrind: conversions, a unit list, a function, runtime
# variables, "?", search, help and set.  Fails on any invalid access or
# definite leak.  Usage: valgrind_session.sh PROGRAM
set -eu
program=$1
command -v valgrind >/dev/null || { echo "valgrind not found: skipped"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf '%s\n' '3 ft' cm '5.25 ft' 'ft;in' 'tempF(75)' tempC '_x = 3 m' '_y := 2 _x' \
  '_y' ft '3 ft' '?' cm 'search inch' 'help inch' 'set digits=4' '2 mi' km 'xyzzy' \
  'tempF' '~tempF' 'quit' |
  env -i HOME="$home" PAGER=true LANG=C.UTF-8 valgrind --quiet --error-exitcode=1 \
    --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
    "$program" >/dev/null
