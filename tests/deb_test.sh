#!/bin/sh
# Builds the Debian package of the build with cpack, and checks that the
# program it holds converts with no settings once unpacked.
set -eu
build=$1
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "no cpack or dpkg-deb: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/log" 2>&1) || { cat "$work/log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -c "$deb" | grep -q './usr/bin/quorvex$' || { echo "the package lacks usr/bin/quorvex"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
answer=$(cd "$work" && env -i PATH=/usr/bin:/bin "$work/root/usr/bin/quorvex" '3 ft' cm)
[ "$answer" = "$(printf '\t* 91.44\n\t/ 0.010936133')" ] || { echo "the packaged program answered '$answer'"; exit 1; }
echo "$(basename "$deb") builds and its program converts"
