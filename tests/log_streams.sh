#!/bin/sh
# log_streams.sh: the log file (-L) written to a FIFO, to standard error when
# that is a socket, and to a listening Unix socket; each receives the whole
# log.  Usage: log_streams.sh PROGRAM DATAFILE [PYTHON]
set -u
program=$1 data=$2 python=${3:-}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check_log WHAT FILE: FILE holds the log of the one conversion of 3 ft to cm.
check_log() {
  expected=$(printf ' \nFrom: 3 ft\nTo:   cm\n\t* 91.44\n\t/ 0.010936133\n')
  if ! head -n 1 "$2" | grep -q '^### Log started '; then
    fail "$1: the log starts '$(head -n 1 "$2")'"
  fi
  if [ "$(sed 1d "$2")" != "$expected" ]; then
    fail "$1: the log holds '$(cat "$2")'"
  fi
}

mkfifo "$work/fifo" || { echo "mkfifo failed: skipped"; exit 77; }
timeout 10 cat "$work/fifo" >"$work/fifo.log" &
reader=$!
printf '3 ft\ncm\n' | timeout 10 "$program" -q -f "$data" -L "$work/fifo" >"$work/out" 2>"$work/err"
status=$?
wait "$reader"
[ "$status" = 0 ] || fail "a FIFO: status $status, stderr '$(cat "$work/err")'"
check_log "a FIFO" "$work/fifo.log"

if [ -z "$python" ] || ! "$python" -c '' 2>/dev/null; then
  echo "python3 is not available: the socket cases are not run"
else
  # Standard error is one end of a socket pair; the log goes to /dev/stderr.
  "$python" - "$program" "$data" "$work/pair.log" <<'PY'
import socket, subprocess, sys
program, data, logname = sys.argv[1:4]
mine, theirs = socket.socketpair()
run = subprocess.run([program, "-q", "-f", data, "-L", "/dev/stderr"], input=b"3 ft\ncm\n",
                     stdout=subprocess.DEVNULL, stderr=theirs, timeout=10)
theirs.close()
received = b""
while True:
    chunk = mine.recv(65536)
    if not chunk:
        break
    received += chunk
open(logname, "wb").write(received)
sys.exit(run.returncode)
PY
  status=$?
  [ "$status" = 0 ] || fail "standard error a socket: status $status"
  check_log "standard error a socket" "$work/pair.log"

  # A listening Unix stream socket named by -L is connected to.
  "$python" - "$program" "$data" "$work/listen.sock" "$work/listen.log" <<'PY'
import socket, subprocess, sys
program, data, path, logname = sys.argv[1:5]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(1)
child = subprocess.Popen([program, "-q", "-f", data, "-L", path], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL)
server.settimeout(10)
connection, _ = server.accept()
child.stdin.write(b"3 ft\ncm\n")
child.stdin.close()
received = b""
while True:
    chunk = connection.recv(65536)
    if not chunk:
        break
    received += chunk
open(logname, "wb").write(received)
sys.exit(child.wait(timeout=10))
PY
  status=$?
  [ "$status" = 0 ] || fail "a listening socket: status $status"
  check_log "a listening socket" "$work/listen.log"
fi

[ "$failures" = 0 ] || exit 1
echo "the log reached a FIFO and sockets"
