#!/bin/sh
# installed_image_test.sh: the images made for an installation by
# tools/makeimage.sh are byte for byte the images a fresh reading of the
# installed files writes; the installed program answers from them without
# any cache (nothing is written to a writable cache, a missing
# XDG_CACHE_HOME stays missing), and never when they do not belong: a
# changed data file, another build, a damaged image, an image or folder
# that others may write, a link, a personal file on top.
# Usage: installed_image_test.sh PROGRAM DATADIR MAKEIMAGE IMAGETOOL
set -u
program=$1
data=$2
makeimage=$3
tool="python3 $4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
prefix=$work/inst
units=$prefix/share/units
sh "$makeimage" "$program" "$data" "$work/images" "$prefix" || { echo "FAIL: makeimage.sh"; exit 1; }
mkdir -p "$prefix/bin" "$units"
cp "$program" "$prefix/bin/quorvex"
cp "$data/definitions.units" "$data/locale_map.txt" "$units/"
q=$prefix/bin/quorvex

# The four readings of a plain run, each from a fresh reading with the
# images out of the way; the data file was just written, so the cache's
# keys hold no stamp either, and the images must be the same bytes.
mkdir -p "$work/fresh"
env -i HOME="$work/fresh" "$q" 1 1 >/dev/null
env -i HOME="$work/fresh" "$q" </dev/null >/dev/null
env -i HOME="$work/fresh" LANG=C.UTF-8 "$q" 1 1 >/dev/null
env -i HOME="$work/fresh" LANG=C.UTF-8 "$q" </dev/null >/dev/null
for image in "$work/images"/database-*.image; do
  name=$(basename "$image")
  cmp -s "$image" "$work/fresh/.cache/quorvex/$name" ||
    fail "$name differs from the image of a fresh reading"
done
[ "$(ls "$work/fresh/.cache/quorvex" | wc -l)" = 4 ] ||
  fail "a fresh reading made $(ls "$work/fresh/.cache/quorvex" | wc -l) images, not 4"
cp "$work/images"/database-*.image "$units/"

# ok NAME WANT [ENV...] -- ARGS: the installed program, run with ENV, must
# print WANT and write no cache in $work/h/$NAME.
ok() {
  name=$1 want=$2
  shift 2
  mkdir -p "$work/h/$name"
  got=$(cd "$work" && env -i HOME="$work/h/$name" "$@" 2>&1)
  [ "$got" = "$want" ] || fail "$name: got '$got', want '$want'"
}
cached() { ls "$work/h/$1/.cache/quorvex" 2>/dev/null | grep -c '\.image$'; }
answer=$(printf '\t* 91.44\n\t/ 0.010936133')

ok plain "$answer" "$q" '3 ft' cm
[ "$(cached plain)" = 0 ] || fail "a cache image was written beside the installed image"
ok utf8 "$answer" LANG=C.UTF-8 "$q" '3 ft' cm
[ "$(cached utf8)" = 0 ] || fail "a cache image was written in a UTF-8 locale"
ok xdg "$answer" XDG_CACHE_HOME="$work/h/xdg/missing" "$q" '3 ft' cm
[ -e "$work/h/xdg/missing" ] && fail "a missing XDG_CACHE_HOME was made"
got=$(env -i "$q" '3 ft' cm 2>&1)
[ "$got" = "$answer" ] || fail "no HOME: got '$got'"
# The entries name the installed file.
got=$(env -i HOME="$work/h/plain" "$q" -q <<EOF 2>&1
help ft
EOF
)
case $got in *"$units/definitions.units"*) ;; *) fail "help does not name the installed file: $got" ;; esac
[ "$(cached plain)" = 0 ] || fail "help wrote a cache image"

# Not the image's: each case on a fresh copy of the installation, changed;
# the reading is fresh, right, and cached as without an installed image.
cp -a "$prefix" "$work/pristine"
fresh() {
  rm -rf "$prefix"
  cp -a "$work/pristine" "$prefix"
}
# Not its installation: the images name another path.
mv "$prefix" "$work/moved"
ok moved "$answer" "$work/moved/bin/quorvex" '3 ft' cm
[ "$(cached moved)" = 1 ] || fail "an installation moved elsewhere did not read afresh"
fresh

# The data file changed, with its size and time kept.
sed -i 's/^foot            12 inch/foot            13 inch/' "$units/definitions.units"
touch -r "$work/pristine/share/units/definitions.units" "$units/definitions.units"
ok samesize "$(printf '\t* 99.06\n\t/ 0.010094892')" "$q" '3 ft' cm
[ "$(cached samesize)" = 1 ] || fail "a changed data file was not read afresh"

# A damaged image (one bit), one others may write, one in a folder others
# may write, a link to a sound image, one owned by another user.
for damage in flip groupwrite folderwrite link owner; do
  [ $damage = owner ] && [ "$(id -u)" != 0 ] && continue
  fresh
  for image in "$units"/database-*.image; do
    case $damage in
      flip) $tool "$image" flip 4000 3 ;;
      groupwrite) chmod g+w "$image" ;;
      link) mv "$image" "$image.real" && ln -s "$(basename "$image").real" "$image" ;;
      owner) chown 65534 "$image" ;;
    esac
  done
  [ $damage = folderwrite ] && chmod o+w "$units"
  ok "$damage" "$answer" "$q" '3 ft' cm
  [ "$(cached "$damage")" = 1 ] || fail "$damage: the installed image was used"
done
fresh

# Another build of the program keeps off the images of this one.
id=$(strings -n 8 "$units/$(ls "$units" | grep -m1 '\.image$')" | sed -n 's/^build //p')
if [ ${#id} -eq 40 ]; then
  cp "$q" "$work/saved-program"
  perl -0777 -pi -e '$id = pack("H*", "'"$id"'"); $new = pack("H*", "'"$(echo "$id" | tr 0-9a-f 1-9a-f0)"'"); s/\Q$id\E/$new/' "$q"
  ok build "$answer" "$q" '3 ft' cm
  [ "$(cached build)" = 1 ] || fail "another build used the images"
  cp "$work/saved-program" "$q"
else
  echo "note: no GNU build id; another build not tried"
fi

# A personal file on top: read with the shipped file, through the cache.
mkdir -p "$work/h/personal"
printf 'zzfoot 2 ft\n' >"$work/h/personal/unitdef.units"
ok personal "$(printf '\t* 60.96\n\t/ 0.016404199')" "$q" zzfoot cm
[ "$(cached personal)" = 1 ] || fail "a personal file on top was not cached"

[ $failures = 0 ] && echo "installed image: all cases pass"
[ $failures = 0 ]
