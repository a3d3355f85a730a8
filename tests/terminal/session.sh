#!/bin/sh
# session.sh: drives the program at a real terminal inside tmux: history
# recall with Up (each prompt its own lines first), Tab completion, the
# suggestion after an unknown name, the hint after "1/2 cup", Ctrl-C on a
# half-typed line and at the want prompt, and the history file.
# Usage: session.sh PROGRAM.  Exits 77 (skipped) when tmux is missing.

prog=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
command -v tmux >/dev/null 2>&1 || { echo "tmux not found: skipped"; exit 77; }
unset TMUX  # the private server below works the same inside another tmux

work=$(mktemp -d)
socket="quorvexterm$$"
home="$work/home"
mkdir "$home"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "FAIL: $1"
  echo "--- screen ---"
  screen
  exit 1
}

screen() {
  tmux -L "$socket" capture-pane -p -J -S - -t session 2>/dev/null
}

# Waits up to ten seconds for the screen to satisfy the shell test in $1
# (run with the screen text in $text).
waitfor() {
  tries=0
  while [ $tries -lt 100 ]; do
    text=$(screen)
    if eval "$1"; then
      return 0
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  fail "timed out waiting for: $2"
}

has() {
  printf '%s\n' "$text" | grep -F -q -- "$1"
}

count() {
  printf '%s\n' "$text" | grep -F -c -- "$1"
}

# The last line of the screen that is not blank, without trailing blanks.
lastline() {
  printf '%s\n' "$text" | sed 's/ *$//; /^$/d' | tail -n 1
}

keys() {
  tmux -L "$socket" send-keys -t session "$@"
}

tmux -L "$socket" -f /dev/null new-session -d -s session -x 132 -y 60 \
  env -i HOME="$home" TERM=screen LANG=C.UTF-8 PATH=/usr/bin:/bin \
  "$prog" -f "$here/session.units" ||
  { echo "FAIL: cannot start tmux"; exit 1; }

waitfor '[ "$(lastline)" = "You have:" ]' "the first prompt"

# A conversion, then Up recalls its "You have" line: each prompt recalls
# its own lines first.
keys -l '3 ft'
keys Enter
waitfor 'has "You want:"' "the want prompt"
keys -l 'cm'
keys Enter
waitfor 'has "* 91.44"' "the conversion of 3 ft"
keys Up
waitfor '[ "$(lastline)" = "You have: 3 ft" ]' "3 ft recalled by Up"
keys Enter
waitfor '[ "$(lastline)" = "You want:" ]' "the want prompt after the recalled line"
keys Up
waitfor '[ "$(lastline)" = "You want: cm" ]' "cm recalled by Up at the want prompt"
keys Enter
waitfor '[ "$(count "* 91.44")" -eq 2 ]' "the recalled conversion"

# Tab completes a unit name after a prefix.
keys -l 'kilom'
keys Tab
waitfor '[ "$(lastline)" = "You have: kilometer" ]' "kilom completed to kilometer"
keys Enter
waitfor '[ "$(lastline)" = "You want:" ]' "the want prompt after kilometer"
keys -l 'meter'
keys Enter
waitfor 'has "* 1000"' "the conversion of kilometer"

# An unknown name gets the nearest known one.
keys -l 'kilomter'
keys Enter
waitfor 'printf "%s\n" "$text" | sed -n "/^You have: kilomter/,\$p" | sed 1d | grep -q kilometer' \
  "the suggestion of kilometer after kilomter"

# A fraction read as a reciprocal gets its hint.
waitfor '[ "$(lastline)" = "You have:" ]' "the prompt after the suggestion"
keys -l '1/2 cup'
keys Enter
waitfor '[ "$(lastline)" = "You want:" ]' "the want prompt after 1/2 cup"
keys -l 'ml'
keys Enter
waitfor 'has "reciprocal conversion" && printf "%s\n" "$text" | grep "^Hint:" | grep -q -F "1|2 cup"' \
  "the hint after 1/2 cup"

# Ctrl-C at the want prompt goes back to the first prompt.
keys -l '4 ft'
keys Enter
waitfor '[ "$(lastline)" = "You want:" ]' "the want prompt after 4 ft"
keys C-c
waitfor '[ "$(lastline)" = "You have:" ]' "the first prompt after Ctrl-C at the want prompt"

# Ctrl-C throws away a half-typed line and the session goes on.
waitfor '[ "$(lastline)" = "You have:" ]' "the prompt after the hint"
keys -l '2 fe'
waitfor 'has "You have: 2 fe"' "the half-typed line"
keys C-c
waitfor '[ "$(lastline)" = "You have:" ] && has "You have: 2 fe^C"' "a fresh prompt after Ctrl-C"
keys -l '2 ft'
keys Enter
waitfor '[ "$(lastline)" = "You want:" ]' "the want prompt after Ctrl-C"
keys -l 'cm'
keys Enter
waitfor 'has "* 60.96"' "a conversion after Ctrl-C"

# Leaving writes the history file.
keys -l 'quit'
keys Enter
history="$home/.quorvex_history"
tries=0
while [ ! -s "$history" ] && [ $tries -lt 100 ]; do
  tries=$((tries + 1))
  sleep 0.1
done
[ -s "$history" ] || fail "no history file after quit"
# libedit writes blanks as \040; completion leaves one after kilometer.
lines=$(sed 's/\\040/ /g; s/ *$//' "$history")
for line in '3 ft' 'cm' 'kilometer' 'kilomter' '1/2 cup' 'ml' '2 ft' 'quit'; do
  printf '%s\n' "$lines" | grep -q -x -F -- "$line" || fail "history lacks '$line'"
done
if printf '%s\n' "$lines" | grep -q -F -- '2 fe'; then
  fail "history holds the line discarded by Ctrl-C"
fi
echo "PASS: terminal session"
exit 0
