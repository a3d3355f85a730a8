#!/bin/sh
# Rewrites a static library as one relocatable object in which only the
# symbols of default visibility (the quorvex_ functions, and the C++
# runtime's templates) stay global, so that a program linking it cannot
# clash with the engine's own names (settings, intern, pager...).
# Usage: onelocalobject.sh AR LD OBJCOPY ARCHIVE OBJECT...
set -eu
ar=$1 ld=$2 objcopy=$3 archive=$4
shift 4
joined="$archive.joined.o"
"$ld" -r -o "$joined" "$@"
"$objcopy" --localize-hidden "$joined"
rm -f "$archive"
"$ar" rcs "$archive" "$joined"
rm -f "$joined"
