#!/bin/sh
# image_faults_test.sh: the database image never changes an answer and never
# costs one: a file replaced while it is read, a rewrite that keeps the
# times, another build, damaged images, images and folders of another user,
# a FIFO in the cache, file-size and memory limits, a cache that must stay
# bounded, a cache folder to create, and a data file that never ends.
# Usage: image_faults_test.sh PROGRAM IMAGETOOL [sanitized]
set -u
program=$1
tool="python3 $2"
sanitized=${3:-}
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A small database with every kind of entry, a message and a unit list.
db=$work/db/main.units
mkdir -p "$work/db"
cat >"$db" <<'EOF'
m !
s !
cm 0.01 m
ft 0.3048 m
inch 1|12 ft
k- 1000
!unitlist ftin ft;inch
sq(x) units=[1;m^2] x^2 m^2 ; sqrt(sq/m^2)
!message reading the small database
EOF
# runs the program on the small database in home $1 with more arguments;
# its output, errors and status are in $work/out.
run() {
  h=$1
  shift
  env -i HOME="$h" "$program" -f "$db" "$@" >"$work/out" 2>&1
  echo "status $?" >>"$work/out"
}
fresh() {
  mkdir -p "$work/nocache"
  env -i HOME=/nonexistent "$program" -f "$db" "$@" >"$work/expected" 2>&1
  echo "status $?" >>"$work/expected"
}
images() {
  ls "$1/.cache/quorvex" 2>/dev/null | grep -c '\.image$'
}

# --- Damaged images: each change below is made to a sound image, then the
# run must answer as a fresh reading does, and put a sound image back.
fresh '3 ft' cm
mkdir -p "$work/good"
run "$work/good" '3 ft' cm
good=$(ls "$work/good/.cache/quorvex/"*.image)
name=$(basename "$good")
[ -n "$good" ] && cmp -s "$work/out" "$work/expected" || fail "first run: $(cat "$work/out")"
units=$($tool "$good" get unitcount)
base=$($tool "$good" get base)
first=$(( $($tool "$good" get units) + base ))
tab=$(printf '\t')
while IFS=$tab read -r what change; do
  h=$work/damaged
  rm -rf "$h"
  mkdir -p "$h/.cache/quorvex"
  cp "$good" "$h/.cache/quorvex/$name"
  # shellcheck disable=SC2086
  $tool "$h/.cache/quorvex/$name" $change || { fail "$what: could not make the image"; continue; }
  cp "$h/.cache/quorvex/$name" "$work/damage"
  run "$h" '3 ft' cm
  cmp -s "$work/out" "$work/expected" || { fail "$what: $(head -3 "$work/out")"; continue; }
  cmp -s "$h/.cache/quorvex/$name" "$work/damage" && fail "$what: the damaged image was kept"
  run "$h" '3 ft' cm
  cmp -s "$work/out" "$work/expected" || fail "$what: second run: $(head -3 "$work/out")"
done <<EOF
a flipped bit in a definition	flip $(($(grep -abo '0.3048 m' "$good" | head -1 | cut -d: -f1) + 2)) 1
a flipped bit in the header	flip 20 3
a cut image	truncate 4000
an empty image	truncate 0
a size that is not the file's	set size 8
a key whose end wraps past 2^64	set key 0xfffffffffffffff8
a key length that wraps	set keylength 0xfffffffffffffff0
texts that run past the end	set textslength 0xffffffffffffff00
a chain head at a wild address	poke utabheads 3 0x4141414141414141
a chain head inside an entry	poke utabheads 3 $((first + 8))
a next pointer to its own entry	poke units 4 $first
a first unit list at a wild address	set firstlist 0x3e5a00100000
a last unit list that is not the last	set lastlist 0
an index with no empty slot	fillindex
an index that counts too few	set indexedunits 1
an index slot inside an entry	poke index 0 $((first + 16))
an index size not a power of two	set indexsize 1000
more units than the image holds	set unitcount $((units * 1000))
an event longer than the events	set eventslength 1
function lines cut short	set functionslength 9
a function line whose name lacks its parenthesis	replace sq(x) sqxx)
function names out of order	swapnames
a banner count out of range	set units_ 0x100000000
a text before the texts	poke units 0 $base
EOF

# Random bit flips with the checksum made right: the structure checks stand
# alone.  Any answer may come back, but never a crash or a hang.
size=$(wc -c <"$good")
i=0
while [ $i -lt 60 ]; do
  i=$((i + 1))
  h=$work/flipped
  rm -rf "$h"
  mkdir -p "$h/.cache/quorvex"
  cp "$good" "$h/.cache/quorvex/$name"
  at=$(( (i * 7919 + i * i * 104729) % (size - 8) ))
  $tool "$h/.cache/quorvex/$name" flip $at $((i % 8))
  $tool "$h/.cache/quorvex/$name" fix
  env -i HOME="$h" timeout 10 "$program" -f "$db" '3 ft' cm >"$work/out" 2>&1
  status=$?
  if [ $status -gt 1 ] || grep -q 'Sanitizer\|runtime error' "$work/out"; then
    fail "bit $((i % 8)) of byte $at flipped: status $status"
    head -5 "$work/out"
  fi
done

# --- Whose image: a forged image (sound, but answering 0.3049 for a foot)
# is used from this user's own cache, and from nowhere else.
forge() {
  rm -rf "$work/forged"
  mkdir -p "$work/forged/.cache/quorvex"
  cp "$good" "$work/forged/.cache/quorvex/$name"
  $tool "$work/forged/.cache/quorvex/$name" replace '0.3048 m' '0.3049 m'
}
answer() {
  env -i HOME="$work/forged" timeout 10 "$program" -f "$db" -1 ft m 2>&1
}
forge
[ "$(answer)" = "$(printf '\t* 0.3049')" ] || fail "the forged image was not used from the user's own cache: $(answer)"
if [ "$(id -u)" = 0 ]; then
  forge
  chown 12345 "$work/forged/.cache/quorvex/$name"
  [ "$(answer)" = "$(printf '\t* 0.3048')" ] || fail "an image of another user was used"
  forge
  cp "$work/forged/.cache/quorvex/$name" "$work/forgedcopy"
  chown 12345 "$work/forged/.cache/quorvex"
  [ "$(answer)" = "$(printf '\t* 0.3048')" ] || fail "an image in a folder of another user was used"
  cmp -s "$work/forgedcopy" "$work/forged/.cache/quorvex/$name" &&
    [ "$(ls -A "$work/forged/.cache/quorvex")" = "$name" ] ||
    fail "the cache folder of another user was written"
fi
forge
chmod 0777 "$work/forged/.cache/quorvex"
[ "$(answer)" = "$(printf '\t* 0.3048')" ] || fail "an image in a folder anyone may write was used"
forge
chmod 0666 "$work/forged/.cache/quorvex/$name"
[ "$(answer)" = "$(printf '\t* 0.3048')" ] || fail "an image anyone may write was used"
forge
mv "$work/forged/.cache/quorvex/$name" "$work/forged/elsewhere.image"
ln -s "$work/forged/elsewhere.image" "$work/forged/.cache/quorvex/$name"
[ "$(answer)" = "$(printf '\t* 0.3048')" ] || fail "an image behind a symbolic link was used"
rm -rf "$work/forged/.cache/quorvex"
mkdir -p "$work/forged/.cache/quorvex"
mkfifo "$work/forged/.cache/quorvex/$name"
[ "$(answer)" = "$(printf '\t* 0.3048')" ] || fail "a FIFO in place of the image: $(answer)"

# --- Content, not times: a same-length rewrite that keeps the
# modification time is read afresh, whether the file was new when its image
# was made or had been unchanged for a while.
for settled in 0 3; do
  h=$work/rewrite$settled
  mkdir -p "$h"
  printf 'm !\nft 0.3048 m\n' >"$h/db.units"
  sleep $settled
  env -i HOME="$h" "$program" -f "$h/db.units" ft m >/dev/null
  stamp=$(stat -c %Y "$h/db.units")
  printf 'm !\nft 0.3049 m\n' >"$h/db.units"
  touch -m -d "@$stamp" "$h/db.units"
  got=$(env -i HOME="$h" "$program" -f "$h/db.units" -1 ft m)
  [ "$got" = "$(printf '\t* 0.3049')" ] || fail "a rewrite with the same time ($settled s) answered $got"
done

# A file hashed at a start because its image was made just after it
# changed: once it has settled, its stamp goes into the key, and still a
# rewrite that keeps its modification time is read afresh.
h=$work/settling
mkdir -p "$h"
printf 'm !\nft 0.3048 m\n' >"$h/db.units"
env -i HOME="$h" "$program" -f "$h/db.units" ft m >/dev/null
strings "$h"/.cache/quorvex/*.image | grep -q '^F .* -$' || fail "a file just written got a stamp"
sleep 3
env -i HOME="$h" "$program" -f "$h/db.units" ft m >/dev/null
strings "$h"/.cache/quorvex/*.image | grep -q '^F .* -$' && fail "a settled file got no stamp"
stamp=$(stat -c %Y "$h/db.units")
printf 'm !\nft 0.3049 m\n' >"$h/db.units"
touch -m -d "@$stamp" "$h/db.units"
got=$(env -i HOME="$h" "$program" -f "$h/db.units" -1 ft m)
[ "$got" = "$(printf '\t* 0.3049')" ] || fail "a rewrite after the stamp was added answered $got"

# --- A file replaced while it is read: the reading is held up by its own
# messages (standard error is a FIFO nobody reads) after it has read a.units;
# a.units is replaced; the run answers from the old content, and the next
# run from the new.
h=$work/race
mkdir -p "$h/db"
printf 'm !\nft 0.3048 m\n' >"$h/db/a.units"
{
  echo '!include a.units'
  i=0
  while [ $i -lt 2000 ]; do echo '!bogus'; i=$((i + 1)); done
} >"$h/db/main.units"
mkfifo "$h/errors"
env -i HOME="$h" "$program" -f "$h/db/main.units" -1 ft m >"$h/cold" 2>"$h/errors" &
pid=$!
exec 3<"$h/errors"
n=0
while [ $n -lt 50 ] && ! grep -q pipe_write "/proc/$pid/wchan" 2>/dev/null; do
  sleep 0.1
  n=$((n + 1))
done
printf 'm !\nft 0.3049 m\n' >"$h/db/a.new"
mv "$h/db/a.new" "$h/db/a.units"
cat <&3 >/dev/null
exec 3<&-
wait $pid
if [ "$(cat "$h/cold")" = "$(printf '\t* 0.3048')" ]; then
  got=$(env -i HOME="$h" "$program" -f "$h/db/main.units" -1 ft m 2>/dev/null)
  [ "$got" = "$(printf '\t* 0.3049')" ] || fail "a file replaced during the reading: later run answered $got"
else
  echo "note: the replacement came before the reading (cold run: $(cat "$h/cold")); not judged"
fi

# --- Another build: a copy of the program with another build id keeps its
# own image, and the first build's image stays as it was.
h=$work/builds
mkdir -p "$h"
cp "$program" "$h/other"
id=$(strings -n 8 "$good" | sed -n 's/^build //p')
if [ ${#id} -eq 40 ]; then
  perl -0777 -pi -e '$id = pack("H*", "'"$id"'"); $new = pack("H*", "'"$(echo "$id" | tr 0-9a-f 1-9a-f0)"'"); s/\Q$id\E/$new/' "$h/other"
  env -i HOME="$h" "$program" -f "$db" ft m >/dev/null 2>&1
  env -i HOME="$h" "$h/other" -f "$db" ft m >/dev/null 2>&1
  env -i HOME="$h" "$h/other" -f "$db" ft m >/dev/null 2>&1
  [ "$(images "$h")" = 2 ] || fail "two builds share an image: $(images "$h") images"
else
  echo "note: the program has no build id; its executable's hash stands for it"
fi

# --- Limits: a file size too small for the image, then a memory limit under
# which a run without a cache answers.
h=$work/fsize
mkdir -p "$h"
( ulimit -f 4; env -i HOME="$h" "$program" -f "$db" '3 ft' cm >"$work/out" 2>&1; echo "status $?" >>"$work/out" )
cmp -s "$work/out" "$work/expected" || fail "under a file-size limit: $(cat "$work/out")"
[ -z "$(ls -A "$h/.cache/quorvex" 2>/dev/null)" ] || fail "a file-size limit left $(ls "$h/.cache/quorvex")"
if [ -z "$sanitized" ]; then
  # A large database, so that the image is large too.
  awk 'BEGIN { print "m !"; for (i = 0; i < 50000; i++) printf "unit_%d %d m\n", i, i + 1; print "ft 0.3048 m" }' >"$work/big.units"
  expected=$(env -i HOME=/nonexistent "$program" -f "$work/big.units" -1 ft m 2>&1)
  # The least memory (within 2 MB) under which a run without a cache answers.
  low=1000
  high=400000
  while [ $((high - low)) -gt 2000 ]; do
    mid=$(( (low + high) / 2 ))
    got=$( (ulimit -v $mid; env -i HOME=/nonexistent "$program" -f "$work/big.units" -1 ft m 2>&1) )
    if [ "$got" = "$expected" ]; then high=$mid; else low=$mid; fi
  done
  limit=$high
  h=$work/vmem
  mkdir -p "$h"
  got=$( (ulimit -v $limit; env -i HOME="$h" "$program" -f "$work/big.units" -1 ft m 2>&1) )
  [ "$got" = "$expected" ] || fail "under ulimit -v $limit, with a cache: $got"
  [ -z "$(ls "$h/.cache/quorvex" 2>/dev/null | grep -v '\.image$')" ] || fail "a memory limit left a temporary file"
fi

# --- The cache stays bounded, the newest images kept; a missing
# XDG_CACHE_HOME is made.
h=$work/many
mkdir -p "$h"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  printf 'm !\nunit_%s 1 m\n' $i >"$h/db$i.units"
  env -i HOME="$h" "$program" -f "$h/db$i.units" unit_$i m >/dev/null
done
[ "$(images "$h")" -le 8 ] || fail "the cache holds $(images "$h") images"
before=$(images "$h")
env -i HOME="$h" "$program" -f "$h/db12.units" unit_12 m >/dev/null
[ "$(images "$h")" = "$before" ] || fail "the newest image was not kept"
env -i HOME="$h" XDG_CACHE_HOME="$work/missing/cache" "$program" -f "$db" ft m >/dev/null 2>&1
[ -n "$(ls "$work/missing/cache/quorvex" 2>/dev/null)" ] || fail "a missing XDG_CACHE_HOME was not made"

# --- A data file that never ends is cut at the limit.
got=$(timeout 60 env -i HOME="$work/urandom" "$program" -f /dev/urandom m m 2>&1 >/dev/null |
  grep -a 'is longer than')
[ "$got" = "quorvex: '/dev/urandom' is longer than 67108864 bytes; the rest of the file is not read" ] ||
  fail "endless device: $got"

[ "$failures" -eq 0 ] || exit 1
echo "every damaged, foreign, raced and limited image case answered as a fresh reading"
