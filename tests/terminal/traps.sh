#!/bin/sh
# traps.sh: what people type, at a real terminal inside tmux, with the full
# database: every line of traps.table gets the hint or suggestion written
# there, a suggestion is never repeated for a later line, a hint comes
# before the answer it explains, and on the command line the hints go to
# standard error at a terminal while standard output stays as it is.
# Usage: traps.sh PROGRAM [editing]; with "editing" (the program edits lines)
# Tab completion is tried too.  Exits 77 (skipped) when tmux is missing.

prog=$1
editing=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
command -v tmux >/dev/null 2>&1 || { echo "tmux not found: skipped"; exit 77; }
unset TMUX
export LC_ALL=C.UTF-8  # tmux itself must pass the typed UTF-8 on

work=$(mktemp -d)
socket="quorvextraps$$"
home="$work/home"
mkdir "$home"
printf "set -g history-limit 100000\nset -g remain-on-exit on\n" >"$work/tmux.conf"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

screen() {
  tmux -L "$socket" capture-pane -p -J -S - -t "$1" 2>/dev/null | sed 's/ *$//'
}

# Waits up to ten seconds for the last line that is not blank of window $1
# to be $2.
waitlast() {
  tries=0
  while [ $tries -lt 100 ]; do
    last=$(screen "$1" | sed '/^$/d' | tail -n 1)
    [ "$last" = "$2" ] && return 0
    tries=$((tries + 1))
    sleep 0.1
  done
  return 1
}

keys() {
  tmux -L "$socket" send-keys -t session "$@"
}

tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s session -x 250 -y 50 \
  env -i HOME="$home" TERM=screen LANG=C.UTF-8 PATH=/usr/bin:/bin "$prog" ||
  { echo "FAIL: cannot start tmux"; exit 1; }
waitlast session "You have:" || { echo "FAIL: no first prompt"; screen session; exit 1; }

# The lines after the last "You have: $1" line of the screen.
segment() {
  screen session | awk -v line="You have: $1" '$0 == line { n = NR } { l[NR] = $0 }
    END { for (i = n + 1; i <= NR; i++) print l[i] }'
}

tab=$(printf '\t')
while IFS="$tab" read -r have want expected; do
  case $have in '#'* | '') continue ;; esac
  keys -l -- "$have"
  keys Enter
  if [ "$want" != "-" ]; then
    waitlast session "You want:" || { fail "no want prompt after '$have'"; continue; }
    keys -l -- "$want"
    keys Enter
  fi
  # Done when the next prompt has come after the line and what it said.
  tries=0
  while :; do
    text=$(segment "$have")
    last=$(printf '%s\n' "$text" | sed '/^$/d' | tail -n 1)
    if [ "$last" = "You have:" ] && printf '%s\n' "$text" | grep -q -F -- "$expected"; then
      break
    fi
    tries=$((tries + 1))
    if [ $tries -ge 100 ]; then
      fail "'$have' to '$want' does not say: $expected"
      printf '%s\n' "$text" | sed 's/^/    | /'
      break
    fi
    sleep 0.1
  done
  case $have in
    '1 dB')
      # The suggestion for the line before belongs to that line alone.
      if printf '%s\n' "$text" | grep -q "Did you mean"; then
        fail "a suggestion repeated after '1 dB'"
      fi
      ;;
    '1/2 cup')
      hint=$(printf '%s\n' "$text" | grep -n '^Hint:' | cut -d: -f1)
      answer=$(printf '%s\n' "$text" | grep -n 'reciprocal conversion' | cut -d: -f1)
      if [ -z "$hint" ] || [ -z "$answer" ] || [ "$hint" -gt "$answer" ]; then
        fail "the hint for '1/2 cup' does not come before the answer"
      fi
      ;;
  esac
done <"$here/traps.table"

# Tab completion ranks plain names and everyday prefixed units first.
[ "$editing" = editing ] && for word in kilom kilometerp; do
  keys -l "$word"
  keys Tab
  case $word in kilom) full=kilometer ;; kilometerp) full=kilometerper ;; esac
  waitlast session "You have: $full" || { fail "$word Tab does not complete $full"; screen session | tail -5; }
  keys C-c
  waitlast session "You have:" || fail "no prompt after $word Tab"
done

# On the command line: the hint on standard error, which is the terminal,
# and standard output as a pipe would get it.
oneshot() {
  name=$1
  expected=$2
  shift 2
  tmux -L "$socket" new-window -d -n "$name" \
    "env -i HOME='$home' LANG=${lang:-C.UTF-8} '$prog' $* >'$work/$name.out'; echo END"
  tries=0
  until screen "$name" | grep -q -x END; do
    tries=$((tries + 1))
    if [ $tries -ge 100 ]; then
      fail "one-shot $name did not end"
      return
    fi
    sleep 0.1
  done
  if ! screen "$name" | grep -q -x -F -- "$expected"; then
    fail "one-shot $name does not say on standard error: $expected"
    screen "$name" | sed 's/^/    | /'
  fi
  if grep -q -e '^Hint:' -e '^Did you mean' "$work/$name.out"; then
    fail "one-shot $name writes a hint to standard output"
  fi
}

oneshot fahrenheit "Hint: °F is a temperature scale: for the reading 72 °F type °F(72) or tempF(72) (22.222222 °C); for a difference of 72 Fahrenheit degrees type 72 degF" "'72 °F'" "'°C'"
oneshot kelvin "Hint: °C is a temperature scale: for the reading 10 °C type °C(10) or tempC(10) (283.15 K); for a difference of 10 Celsius degrees type 10 degC" "'10 °C'" K
oneshot difference "Hint: for a temperature reading convert tempF(75) to tempC" "'75 degF'" degC
oneshot oneline "Hint: type the unit wanted at the You want: prompt, or run quorvex '3 ft' cm" "'3 ft to cm'"
oneshot joined "Did you mean nauticalmile?" "'nautical mile'" km
oneshot negative "Hint: a quantity that begins with - comes after --, as in quorvex -- '-40 degF' degC" "'-40 degF'" degC
oneshot negativeapart "Hint: a quantity that begins with - comes after --, as in quorvex -- '-40 degF' degC" -40 degF degC
oneshot negativealone "Hint: a quantity that begins with - comes after --, as in quorvex -- '-40 degF'" -40 degF
oneshot system "Unknown unit system 'cgs' given with -u; SI units are used." -u cgs m ft
lang=xx_YY.UTF-8 oneshot locale "quorvex: the locale xx_YY.UTF-8 named by LANG is not installed, so the measures are those of en_US and UTF-8 is off; install it with 'localedef -i xx_YY -f UTF-8 xx_YY.UTF-8' or the system's locales package" m ft

keys -l quit
keys Enter

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "PASS: terminal traps"
exit 0
