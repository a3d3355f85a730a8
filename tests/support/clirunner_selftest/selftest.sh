#!/bin/sh
# selftest.sh: builds the case runner on its own and proves it against ordinary
# programs: /bin/sh (through a link named sh) and /usr/bin/env.
#   pass.cases, env.cases   must pass
#   fail.cases              must fail with exactly the report in fail.expected
#   badformat.cases         must be refused with the report in badformat.expected
# It also checks large input and output at once, usage errors, that a stopped
# runner kills its program, and that no temporary home is ever left behind.
# Usage: selftest.sh   (CXX chooses the compiler, g++ by default)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  printf "selftest: FAIL: %s\n" "$*"
  failures=$((failures + 1))
}

# expect STATUS NAME COMMAND...: runs COMMAND, keeping its output in $work/NAME.out.
expect() {
  want=$1 name=$2
  shift 2
  set +e
  "$@" >"$work/$name.out" 2>&1
  got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "$name: exit status $got, expected $want"
}

# same EXPECTEDFILE NAME: the output of NAME must equal EXPECTEDFILE.
same() {
  diff -u "$1" "$work/$2.out" || fail "$2: the report differs from $(basename "$1")"
}

${CXX:-g++} -std=c++17 -Wall -Wextra -Wshadow -Wmissing-declarations -Wwrite-strings \
  -Wundef -Werror -O2 -o "$work/clirunner" "$here/../clirunner.cc"
runner=$work/clirunner

# The program under test is a link, so ${PROGRAM} and ${BINDIR} name our folder.
mkdir "$work/bin" "$work/tmp"
ln -s /bin/sh "$work/bin/sh"
sh=$work/bin/sh

# The case folder's name holds a backslash, which expansions must pass unread.
cases="$work/case\\dir"
mkdir "$cases" "$cases/sub"
cp "$here"/*.cases "$cases/"

# 20000 lines on each stream while 20000 lines are fed in: the runner must
# read and write at once, or the pipes fill up and the case times out.
awk 'BEGIN {
  print "# large input and output at once"
  print "args: -c \x27/usr/bin/seq 20000; /usr/bin/seq 20000 >&2; /bin/cat\x27"
  for (i = 1; i <= 20000; i++) print "in: input line " i
  for (i = 1; i <= 20000; i++) print "out: " i
  for (i = 1; i <= 20000; i++) print "out: input line " i
  for (i = 1; i <= 20000; i++) print "err: " i
}' >"$cases/big.cases"
printf '# nothing but comments\n\n' >"$cases/empty.cases"
cat >"$cases/hang.cases" <<'EOF'
args: -c 'echo $$ > "${CASEDIR}/hang.pid"; exec /bin/sleep 30'
timeout: 60
EOF

TMPDIR=$work/tmp
export TMPDIR
cd "$cases"

expect 0 pass "$runner" "$sh" pass.cases
grep -qx 'cli: [0-9]* cases passed (pass.cases)' "$work/pass.out" || fail "pass: $(cat "$work/pass.out")"
expect 0 env "$runner" /usr/bin/env env.cases
grep -qx 'cli: [0-9]* cases passed (env.cases)' "$work/env.out" || fail "env: $(cat "$work/env.out")"
expect 0 big "$runner" "$sh" big.cases
grep -qx 'cli: 1 case passed (big.cases)' "$work/big.out" || fail "big: $(cat "$work/big.out")"

expect 1 fail "$runner" "$sh" fail.cases
same "$here/fail.expected" fail
expect 2 badformat "$runner" "$sh" badformat.cases
same "$here/badformat.expected" badformat

expect 2 usage "$runner" "$sh"
grep -q '^usage: clirunner <program> <file.cases>$' "$work/usage.out" || fail "usage message"
expect 2 noprogram "$runner" "$work/bin/none" pass.cases
expect 2 nofile "$runner" "$sh" none.cases
expect 2 empty "$runner" "$sh" empty.cases
grep -qx 'empty.cases: no cases' "$work/empty.out" || fail "empty: $(cat "$work/empty.out")"

# A runner told to stop kills its program, removes the case's home and dies
# of the same signal.
# (The job runs in a subshell whose stderr is dropped, so the shell's own
# "Terminated" notice stays out of the log.)
got=$( (
  "$runner" "$sh" hang.cases >"$work/hang.out" 2>&1 &
  runnerpid=$!
  tries=0
  while [ ! -s hang.pid ] && [ $tries -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -TERM "$runnerpid"
  status=0
  wait "$runnerpid" || status=$?
  echo $status
) 2>/dev/null)
[ "$got" -eq 143 ] || fail "hang: exit status $got, expected 143 (SIGTERM)"
[ -s hang.pid ] || fail "hang: the program never started"
if [ -s hang.pid ] && kill -0 "$(cat hang.pid)" 2>/dev/null; then
  fail "hang: the program outlived the runner"
fi

leftover=$(ls -A "$TMPDIR")
[ -z "$leftover" ] || fail "temporary homes left behind: $leftover"

if [ "$failures" -ne 0 ]; then
  echo "selftest: $failures failures"
  exit 1
fi
echo "selftest: all checks passed"
