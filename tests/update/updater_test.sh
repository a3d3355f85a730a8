#!/bin/sh
# updater_test.sh: one group of checks of quorvex-update-currency, run on the
# fixture documents in data/ and, for the http group, a loopback web server.
# Usage: updater_test.sh GROUP UPDATER QUORVEX DEFINITIONS FIXTURES [PYTHON]
# GROUP is write, codes, replace, reject, show, interrupt or http.  Exit 0 when every check
# passes, 77 when the group cannot run here, 1 otherwise.
set -u
group=$1 updater=$2 quorvex=$3 definitions=$4 fixtures=$5 python=${6:-}
tab=$(printf '\t')

work=$(mktemp -d "${TMPDIR:-/tmp}/updatertest.XXXXXX") || exit 1
serverpid=
cleanup() {
  if [ -n "$serverpid" ]; then kill "$serverpid" 2>/dev/null; wait "$serverpid" 2>/dev/null; fi
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkdir "$work/home" "$work/out"
out=$work/out/currency.units         # the file most checks write

failures=0
fail() {
  echo "FAIL [$group]: $*"
  failures=$((failures + 1))
}

# Runs a command in an empty environment (a HOME of its own, no proxy, the C
# locale) with any NAME=VALUE arguments added.  Sets status and leaves the
# output in $work/stdout and $work/stderr.
run() {
  env -i PATH="$PATH" HOME="$work/home" LC_ALL=C "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
}

# check_run WHAT STATUS STDOUT: the last run ended with STATUS, printed
# exactly STDOUT and, when it succeeded, nothing on standard error.
check_run() {
  if [ "$status" != "$2" ]; then
    fail "$1: exit status $status, expected $2; stderr: $(cat "$work/stderr")"
  fi
  if [ "$(cat "$work/stdout")" != "$3" ]; then
    fail "$1: printed '$(cat "$work/stdout")', expected '$3'"
  fi
  if [ "$2" = 0 ] && [ -s "$work/stderr" ]; then
    fail "$1: wrote to stderr: $(cat "$work/stderr")"
  fi
}

# check_err WHAT TEXT: the last run's standard error contains TEXT.
check_err() {
  if ! grep -qF -- "$2" "$work/stderr"; then
    fail "$1: stderr '$(cat "$work/stderr")' lacks '$2'"
  fi
}

# check_dir WHAT DIR NAMES: DIR holds exactly NAMES (no temporary file left).
check_dir() {
  found=$(ls -A "$2" | tr '\n' ' ')
  if [ "$found" != "$3 " ]; then
    fail "$1: $2 holds '$found', expected '$3 '"
  fi
}

# Writes the first fixture to $out and keeps a copy to compare with later.
install_a() {
  run "$updater" --input "$fixtures/rates-a.xml" --output "$out"
  check_run "installing rates-a" 0 "Rates of 2024-05-10: 30 currencies against the euro, written to $out"
  cp "$out" "$work/previous"
}

# attributes N FILE: the rate document FILE with N more attributes, all
# named differently, on its line 9 (the USD Cube of the fixtures).
attributes() {
  awk -v n="$1" 'NR == 9 { sub(/^[\t ]*<Cube/, ""); printf "\t\t\t<Cube"
                           for (i = 0; i < n; i++) printf " a%d=\"\"", i } { print }' "$2"
}

# check_unchanged WHAT: a failed run left $out as install_a wrote it.
check_unchanged() {
  if ! cmp -s "$out" "$work/previous"; then
    fail "$1: the previous file was changed"
  fi
  check_dir "$1" "$work/out" currency.units
}

# convert WHAT EXPECTED ARGS...: the converter, on the main database and
# the written file, prints EXPECTED as its first line.
convert() {
  what=$1 expected=$2
  shift 2
  got=$(env -i HOME="$work/home" LC_ALL=C.UTF-8 "$quorvex" -1 -f "$definitions" -f "$out" "$@" 2>&1)
  if [ "$got" != "$expected" ]; then
    fail "$what: quorvex $* printed '$got', expected '$expected'"
  fi
}

case $group in
write)
  install_a
  check_dir "write" "$work/out" currency.units
  if [ "$(sed -n 2p "$out")" != "# Rates of 2024-05-10" ]; then
    fail "line 2 is '$(sed -n 2p "$out")', not the date line"
  fi
  if [ "$(grep -c '^# Rates of ' "$out")" != 1 ]; then
    fail "the file has $(grep -c '^# Rates of ' "$out") '# Rates of' lines, not one"
  fi
  if ! grep -q '^EUR  *!' "$out"; then
    fail "EUR is not the primitive unit"
  fi
  # Every currency of the fixture is a unit at its rate.
  sed -n "s/.*currency='\([A-Z]*\)' rate='\([0-9.]*\)'.*/\1 \2/p" "$fixtures/rates-a.xml" >"$work/rates"
  while read -r code rate; do
    if ! grep -q "^$code  *1|$rate EUR" "$out"; then
      fail "no line '$code 1|$rate EUR'"
    fi
  done <"$work/rates"

  convert "a code" "$tab* 92.824654" '100 USD' EUR
  convert "a name" "$tab* 5.9612519" '1000 yen' EUR
  convert "a hundredth" "$tab* 2.3206164" '250 uscents' EUR
  convert "a rate the other way" "$tab* 167.75" '1 euro' JPY
  convert "a sign" "$tab* 1.1617775" '1 £' EUR
  convert "a sign of two characters" "$tab* 0.23185718" '1 zł' EUR

  # The database check finds nothing to say, in either text mode.
  for locale in C C.UTF-8; do
    checked=$(env -i HOME="$work/home" LC_ALL=$locale "$quorvex" -q -c -f "$definitions" -f "$out" 2>&1)
    if [ -n "$checked" ]; then
      fail "quorvex -q -c with LC_ALL=$locale printed: $checked"
    fi
  done

  # The new file gets the mode the umask allows, not a temporary file's 0600.
  rm "$out"
  (umask 022 && run "$updater" --input "$fixtures/rates-a.xml" --output "$out")
  mode=$(ls -l "$out" | cut -c1-10)
  if [ "$mode" != "-rw-r--r--" ]; then
    fail "the file's mode is $mode under umask 022"
  fi
  ;;

codes)
  # Three capitals that ISO 4217 does not list are unit names, not money:
  # they are left out, and said to be.
  sed "9s#^#<Cube currency='BTU' rate='2'/><Cube currency='PSI' rate='3'/>#
       10s#^#<Cube currency='MPH' rate='4'/><Cube currency='KWH' rate='5'/>#" \
    "$fixtures/rates-a.xml" >"$work/units.xml"
  run "$updater" --input "$work/units.xml" --output "$out"
  if [ "$status" != 0 ] || [ "$(cat "$work/stdout")" != "Rates of 2024-05-10: 30 currencies against the euro, written to $out" ]; then
    fail "unit names as codes: status $status, printed '$(cat "$work/stdout")'"
  fi
  if [ "$(cat "$work/stderr")" != "quorvex-update-currency: skipped BTU, PSI, MPH, KWH in $work/units.xml: not ISO 4217 currency codes" ]; then
    fail "unit names as codes: stderr '$(cat "$work/stderr")'"
  fi
  if grep -q '^BTU\|^PSI\|^MPH\|^KWH' "$out"; then
    fail "a unit name became a currency"
  fi
  convert "BTU stays energy" "$tab* 1055.0559" BTU J
  convert "PSI stays pressure" "$tab* 6894.7573" PSI Pa
  convert "the rates still count" "$tab* 92.824654" '100 USD' EUR

  # A start tag may carry exactly as many attributes as the bound.
  attributes 62 "$fixtures/rates-a.xml" >"$work/bound.xml"
  run "$updater" --input "$work/bound.xml" --output "$out"
  check_run "attributes at the bound" 0 "Rates of 2024-05-10: 30 currencies against the euro, written to $out"
  ;;

replace)
  install_a
  run "$updater" --input "$fixtures/rates-b.xml" --output "$out"
  check_run "the second day" 0 "Rates of 2025-01-31: 29 currencies against the euro, written to $out"
  if [ "$(sed -n 2p "$out")" != "# Rates of 2025-01-31" ]; then
    fail "after the second run line 2 is '$(sed -n 2p "$out")'"
  fi
  convert "the new rate" "$tab* 80" '100 USD' EUR
  # A currency the new day lacks is gone, with its names.
  if grep -q '^BGN\|^lev ' "$out"; then
    fail "BGN, absent from the second day, is still in the file"
  fi
  check_dir "replace" "$work/out" currency.units

  # Through a symbolic link, the file it points to is replaced and the
  # link stays a link.
  mkdir "$work/real"
  cp "$work/previous" "$work/real/currency.units"
  ln -s "$work/real/currency.units" "$work/link.units"
  run "$updater" --input "$fixtures/rates-b.xml" --output "$work/link.units"
  check_run "through a link" 0 "Rates of 2025-01-31: 29 currencies against the euro, written to $work/link.units"
  if [ ! -L "$work/link.units" ] || [ "$(sed -n 2p "$work/real/currency.units")" != "# Rates of 2025-01-31" ]; then
    fail "writing through a link did not replace the file it points to"
  fi
  check_dir "through a link" "$work/real" currency.units

  # The replaced file's mode is kept, whatever the umask would give.
  for mode in 600 640 444; do
    chmod "$mode" "$out"
    (umask 022 && run "$updater" --input "$fixtures/rates-a.xml" --output "$out")
    got=$(stat -c %a "$out")
    if [ "$got" != "$mode" ]; then
      fail "a file of mode $mode came back as $got"
    fi
  done
  ;;

reject)
  install_a
  a=$fixtures/rates-a.xml
  bad=$work/bad.xml
  oversized() {
    cat "$a"
    head -c 1100000 /dev/zero | tr '\0' ' '
  }

  # Each case: a name, the shell command that makes $bad from $a, and the
  # text the message must contain.
  while IFS='|' read -r name make message; do
    [ -z "$name" ] && continue
    eval "$make" >"$bad"
    run "$updater" --input "$bad" --output "$out"
    check_run "$name" 1 ""
    check_err "$name" "$message"
    check_err "$name" "$out is unchanged"
    check_unchanged "$name"
  done <<'EOF'
empty|: |line 1: the document is empty
truncated in a tag|head -c 720 "$a"|line 18: the document ends inside an attribute value
truncated between tags|head -c 700 "$a"|line 18: the document ends before </Cube> closes the <Cube> of line 8
truncated after the rates|sed '$d' "$a"|the document ends before </gesmes:Envelope> closes the <gesmes:Envelope> of line 2
an error page|echo '<html><body>Service unavailable</body></html>'|the root element is <html>, not <gesmes:Envelope>
mismatched tags|sed 's#</gesmes:Sender>#</gesmes:Sendr>#' "$a"|line 6: </gesmes:Sendr> where </gesmes:Sender> should close the <gesmes:Sender> of line 4
no date|sed "s/ time='2024-05-10'//" "$a"|line 9: a Cube with a rate outside the Cube that gives the date
an impossible date|sed 's/2024-05-10/2024-02-30/' "$a"|line 8: the date '2024-02-30' is not a valid YYYY-MM-DD date
two days|sed "20s#^#</Cube><Cube time='2024-05-09'>#" "$a"|dated Cube elements on lines 8 and 20: the document holds more than one day of rates
a zero rate|sed "s/rate='1.0773'/rate='0.0000'/" "$a"|line 9: the rate '0.0000' of USD is not a positive decimal number
a negative rate|sed "s/rate='1.0773'/rate='-1.0773'/" "$a"|the rate '-1.0773' of USD is not a positive decimal number
a rate in words|sed "s/rate='1.0773'/rate='N\/A'/" "$a"|the rate 'N/A' of USD is not a positive decimal number
a rate with an exponent|sed "s/rate='1.0773'/rate='1e3'/" "$a"|the rate '1e3' of USD is not a positive decimal number
an empty rate|sed "s/rate='1.0773'/rate=''/" "$a"|the rate '' of USD is not a positive decimal number
a lower-case code|sed "s/'USD'/'usd'/" "$a"|line 9: the currency code 'usd' is not three upper-case letters
a four-letter code|sed "s/'USD'/'USDX'/" "$a"|the currency code 'USDX' is not three upper-case letters
a rate without its code|sed "s/currency='USD' //" "$a"|line 9: a Cube inside the dated Cube needs both a currency and a rate attribute
a code twice|sed "s/'JPY'/'USD'/" "$a"|line 10: a second rate for USD
an attribute twice|sed "s/rate='1.0773'/rate='1.0773' rate='2'/" "$a"|line 9: the attribute rate appears twice
an attribute over the bound|attributes 63 "$a"|line 9: more than 64 attributes in the start tag <Cube>
a hundred thousand attributes|attributes 100000 "$a"|line 9: more than 64 attributes in the start tag <Cube>
a rate for the euro|sed "s/'USD'/'EUR'/" "$a"|line 9: a rate for EUR, the euro itself
too few rates|sed '28,38d' "$a"|only 19 rates where at least 20 are expected
a bad reference|sed 's/Reference rates/Reference \& rates/' "$a"|line 3: a '&' that starts no valid reference
a control character|sed 's/Reference rates/Reference\x01rates/' "$a"|line 3: a control character (byte 1) in the document
a document type|sed '1a<!DOCTYPE x [<!ENTITY e "x">]>' "$a"|line 2: a document type declaration, which is not accepted here
more after the root|cat "$a"; echo '<extra/>'|line 41: more after the end of the root element </gesmes:Envelope>
an oversized document|oversized|is larger than 1048576 bytes
EOF

  # Failures before any document is read.
  run "$updater" --input "$work/missing.xml" --output "$out"
  check_run "a missing input" 1 ""
  check_err "a missing input" "cannot open $work/missing.xml: No such file or directory"
  check_unchanged "a missing input"

  mkdir "$work/nocurl"
  run PATH="$work/nocurl" "$updater" --url http://127.0.0.1:9/rates.xml --output "$out"
  check_run "no curl" 1 ""
  check_err "no curl" "the program curl is not installed"
  check_unchanged "no curl"

  for address in file:///etc/hostname ftp://127.0.0.1:9/rates.xml 127.0.0.1:9/rates.xml; do
    run "$updater" --url "$address" --output "$out"
    check_run "the address $address" 1 ""
    check_err "the address $address" "the address $address does not start with http:// or https://"
    check_unchanged "the address $address"
  done

  # A directory that cannot be written keeps its old file.  Root writes
  # anywhere, so as root the case runs as nobody if setpriv allows.
  mkdir "$work/locked"
  cp "$work/previous" "$work/locked/currency.units"
  cp "$fixtures/rates-b.xml" "$work/rates-b.xml"
  chmod 555 "$work/locked"
  as=""
  if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work"
    chmod 644 "$work/rates-b.xml"
    as="setpriv --reuid=65534 --regid=65534 --clear-groups"
    if ! $as "$updater" --help >/dev/null 2>&1; then
      as=skip
      echo "note: running as root without a usable setpriv: the unwritable-directory case is not run"
    fi
  fi
  if [ "$as" != skip ]; then
    run $as "$updater" --input "$work/rates-b.xml" --output "$work/locked/currency.units"
    check_run "an unwritable directory" 1 ""
    check_err "an unwritable directory" "cannot make a new file in the directory $work/locked: Permission denied"
    if ! cmp -s "$work/locked/currency.units" "$work/previous"; then
      fail "an unwritable directory: the previous file was changed"
    fi
    check_dir "an unwritable directory" "$work/locked" currency.units
  fi

  # The default directory cannot be made under a plain file.
  : >"$work/plainfile"
  run XDG_DATA_HOME="$work/plainfile" "$updater" --input "$fixtures/rates-a.xml"
  check_run "a file in the way" 1 ""
  check_err "a file in the way" "cannot use $work/plainfile as a directory: it is not one"

  # A write that fails (here beyond the file size limit) leaves no
  # temporary file, and the old file stays.
  (ulimit -f 1 && run "$updater" --input "$fixtures/rates-b.xml" --output "$out" && exit "$status")
  status=$?
  check_run "beyond the file size limit" 1 ""
  check_err "beyond the file size limit" "File too large; $out is unchanged"
  check_unchanged "beyond the file size limit"

  # The output is a directory: the rename fails and the temporary goes.
  mkdir -p "$work/dirout/currency.units/inside"
  run "$updater" --input "$fixtures/rates-a.xml" --output "$work/dirout/currency.units"
  check_run "a directory as output" 1 ""
  check_err "a directory as output" "cannot replace $work/dirout/currency.units"
  check_dir "a directory as output" "$work/dirout" currency.units

  # Command lines that are not understood, with status 2.
  while IFS='|' read -r args message; do
    [ -z "$args" ] && continue
    eval "run \"\$updater\" $args"
    check_run "$args" 2 ""
    check_err "$args" "$message"
  done <<'EOF'
--frobnicate|unknown option --frobnicate (see --help)
extra|unexpected argument extra (see --help)
--input|the option --input needs a value
--output=|the value of --output is empty
--input a.xml --url http://127.0.0.1/|--input and --url cannot be used together
--show --input a.xml|--show only looks at the installed file
EOF
  check_unchanged "the usage errors"
  ;;

show)
  xdg=$work/xdg
  target=$xdg/quorvex/currency.units
  run XDG_DATA_HOME="$xdg" "$updater" --show
  check_run "--show with nothing installed" 1 "No currency rates are installed ($target does not exist)"

  run XDG_DATA_HOME="$xdg" "$updater" --input "$fixtures/rates-a.xml"
  check_run "the default place" 0 "Rates of 2024-05-10: 30 currencies against the euro, written to $target"
  run XDG_DATA_HOME="$xdg" "$updater" --show
  check_run "--show" 0 "Currency rates of 2024-05-10 in $target"

  # Without XDG_DATA_HOME, or with a relative one, the file goes under HOME.
  home=$work/home/.local/share/quorvex/currency.units
  for setting in "" "XDG_DATA_HOME=relative/dir"; do
    run $setting "$updater" --input "$fixtures/rates-b.xml"
    check_run "under HOME ($setting)" 0 "Rates of 2025-01-31: 29 currencies against the euro, written to $home"
    run $setting "$updater" --show
    check_run "--show under HOME ($setting)" 0 "Currency rates of 2025-01-31 in $home"
  done
  if [ -e "$work/home/relative" ] || [ -e relative ]; then
    fail "a relative XDG_DATA_HOME was used"
  fi

  run "$updater" --show --output "$out"
  check_run "--show --output, nothing there" 1 "No currency rates are installed ($out does not exist)"
  echo "EUR !" >"$out"
  run "$updater" --show --output "$out"
  check_run "--show of another file" 1 ""
  check_err "--show of another file" "$out has no \"# Rates of YYYY-MM-DD\" line"

  env -i PATH="$PATH" "$updater" --input "$fixtures/rates-a.xml" >"$work/stdout" 2>"$work/stderr"
  status=$?
  check_run "no HOME" 1 ""
  check_err "no HOME" "give one with --output"
  ;;

interrupt)
  if [ -z "$python" ] || ! "$python" -c '' 2>/dev/null; then
    echo "SKIP: python3 is not available to stop the updater in the middle"
    exit 77
  fi
  install_a
  "$python" "$(dirname "$0")/interrupt.py" "$updater" "$fixtures/rates-a.xml" "$work/out" ||
    fail "an updater ended by a signal left its temporary file or a changed file"
  ;;

http)
  if [ -z "$python" ] || ! "$python" -c '' 2>/dev/null; then
    echo "SKIP: python3 is not available to run the loopback server"
    exit 77
  fi
  if ! command -v curl >/dev/null 2>&1; then
    echo "SKIP: curl is not installed"
    exit 77
  fi
  mkdir "$work/www"
  cp "$fixtures/rates-a.xml" "$fixtures/rates-b.xml" "$work/www/"
  head -c 720 "$fixtures/rates-a.xml" >"$work/www/truncated.xml"
  "$python" "$(dirname "$0")/server.py" "$work/www" "$work/port" 30 &
  serverpid=$!
  tries=0
  while [ ! -s "$work/port" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ ! -s "$work/port" ]; then
    echo "FAIL [$group]: the loopback server did not start"
    exit 1
  fi
  base=http://127.0.0.1:$(cat "$work/port")

  run "$updater" --url "$base/rates-a.xml" --output "$out"
  check_run "a download" 0 "Rates of 2024-05-10: 30 currencies against the euro, written to $out"
  cp "$out" "$work/previous"
  if ! grep -qxF "#   $base/rates-a.xml" "$out"; then
    fail "the file does not name the address it came from"
  fi

  run "$updater" --url "$base/missing.xml" --output "$out"
  check_run "an HTTP 404" 1 ""
  check_err "an HTTP 404" "404"
  check_err "an HTTP 404" "cannot download $base/missing.xml: curl failed with exit status 22; $out is unchanged"
  check_unchanged "an HTTP 404"

  run "$updater" --url "$base/truncated.xml" --output "$out"
  check_run "a truncated download" 1 ""
  check_err "a truncated download" "$base/truncated.xml is not a valid rate document: line 18: the document ends inside an attribute value"
  check_unchanged "a truncated download"

  run "$updater" --url "$base/rates-b.xml" --output "$out"
  check_run "a second download" 0 "Rates of 2025-01-31: 29 currencies against the euro, written to $out"

  # The user's curl configuration is not read: this one would send the
  # document to another file and fetch a second address besides.
  printf 'output = "%s"\nurl = "%s"\n' "$work/redirected.xml" "$base/rates-b.xml" >"$work/home/.curlrc"
  run "$updater" --url "$base/rates-a.xml" --output "$out"
  check_run "a .curlrc" 0 "Rates of 2024-05-10: 30 currencies against the euro, written to $out"
  if [ -e "$work/redirected.xml" ]; then
    fail "a .curlrc: curl followed it and wrote $work/redirected.xml"
  fi
  rm "$work/home/.curlrc"

  # Braces and brackets are part of the address, not a pattern of several.
  cp "$fixtures/rates-b.xml" "$work/www/rates-{a,b}.xml"
  cp "$fixtures/rates-b.xml" "$work/www/rates-[1-2].xml"
  for name in 'rates-{a,b}.xml' 'rates-[1-2].xml'; do
    run "$updater" --url "$base/$name" --output "$out"
    check_run "the address $name" 0 "Rates of 2025-01-31: 29 currencies against the euro, written to $out"
  done

  # Redirects are followed to http addresses only.
  echo "$base/rates-a.xml" >"$work/www/moved.xml.redirect"
  run "$updater" --url "$base/moved.xml" --output "$out"
  check_run "a redirect" 0 "Rates of 2024-05-10: 30 currencies against the euro, written to $out"
  cp "$out" "$work/previous"
  for target in "file://$work/www/rates-b.xml" "ftp://127.0.0.1:9/rates-b.xml"; do
    echo "$target" >"$work/www/elsewhere.xml.redirect"
    run "$updater" --url "$base/elsewhere.xml" --output "$out"
    check_run "a redirect to $target" 1 ""
    check_err "a redirect to $target" "cannot download $base/elsewhere.xml: curl failed with exit status 1; $out is unchanged"
    check_unchanged "a redirect to $target"
  done
  ;;

*)
  echo "unknown group $group"
  exit 1
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed in group $group"
  exit 1
fi
echo "group $group: all checks passed"
exit 0
