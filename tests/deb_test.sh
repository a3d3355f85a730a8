#!/bin/sh
# Builds the Debian package of the build with cpack and checks it as a
# distribution would: lintian finds no error or warning (where lintian is
# installed), the package holds its documents and a dynamically linked
# program, its changelog names its version, and once unpacked the program
# converts with no settings and the manual pages open.
set -eu
build=$1
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "no cpack or dpkg-deb: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/log" 2>&1) || { cat "$work/log"; exit 1; }
deb=$(ls "$work"/out/*.deb)

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/quorvex ./usr/bin/quorvex-update-currency \
            ./usr/share/units/definitions.units ./usr/share/units/locale_map.txt \
            ./usr/share/man/man1/quorvex.1.gz ./usr/share/man/man1/quorvex-update-currency.1.gz \
            ./usr/share/doc/quorvex/copyright ./usr/share/doc/quorvex/changelog.gz \
            ./usr/share/bash-completion/completions/quorvex; do
  grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
case $(dpkg-deb -f "$deb" Recommends) in
  *curl*) ;;
  *) fail "the package does not recommend curl, which the updater runs" ;;
esac

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian: $(basename "$deb")"; }
else
  echo "lintian is not installed: the package was not checked with it"
fi

dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb -f "$deb" Version)
top=$(gzip -dc "$work/root/usr/share/doc/quorvex/changelog.gz" | head -1)
case $top in
  "quorvex ($version) "*) ;;
  *) fail "the changelog's latest entry is '$top', not one for version $version" ;;
esac
if command -v readelf >/dev/null; then
  readelf -l "$work/root/usr/bin/quorvex" | grep -q 'program interpreter' ||
    fail "the packaged program is linked statically"
fi
answer=$(cd "$work" && env -i PATH=/usr/bin:/bin "$work/root/usr/bin/quorvex" '3 ft' cm)
[ "$answer" = "$(printf '\t* 91.44\n\t/ 0.010936133')" ] || fail "the packaged program answered '$answer'"
# The images beside the data file are those the packaged program makes for
# /usr, so that it uses them once installed.
sh "$(dirname "$0")/../tools/makeimage.sh" "$work/root/usr/bin/quorvex" "$work/root/usr/share/units" \
  "$work/images" /usr
shipped=$(cd "$work/root/usr/share/units" && ls database-*.image)
[ "$shipped" = "$(cd "$work/images" && ls database-*.image)" ] ||
  fail "the package's images are not those of its program for /usr: $shipped"
for image in $shipped; do
  cmp -s "$work/images/$image" "$work/root/usr/share/units/$image" || fail "$image differs"
done
if command -v man >/dev/null; then
  for page in quorvex quorvex-update-currency; do
    text=$(MANWIDTH=80 man -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 | col -b)
    case $text in
      *NAME*"$page "*SYNOPSIS*) ;;
      *) fail "man -l does not show $page.1.gz: $(echo "$text" | head -3)" ;;
    esac
  done
fi
echo "$(basename "$deb") builds, passes its checks and its program converts"
