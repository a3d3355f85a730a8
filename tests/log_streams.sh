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
  # Standard error one end of a socket pair, with the log to /dev/stderr,
  # and a listening Unix stream socket named by -L, which is connected to.
  "$python" - "$program" "$data" "$work" <<'PY'
import os, socket, subprocess, sys
program, data, work = sys.argv[1:4]
command = [program, "-q", "-f", data, "-L"]

def receive(connection, logname):
    received = b""
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            break
        received += chunk
    open(os.path.join(work, logname), "wb").write(received)

mine, theirs = socket.socketpair()
child = subprocess.Popen(command + ["/dev/stderr"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=theirs)
theirs.close()
child.communicate(b"3 ft\ncm\n", timeout=10)
receive(mine, "pair.log")
statuses = [child.returncode]

server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(os.path.join(work, "listen.sock"))
server.listen(1)
server.settimeout(10)
child = subprocess.Popen(command + [os.path.join(work, "listen.sock")], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL)
try:
    connection, _ = server.accept()
    child.stdin.write(b"3 ft\ncm\n")
    child.stdin.close()
    receive(connection, "listen.log")
except OSError:
    pass
statuses.append(child.wait(timeout=10))
sys.exit(0 if statuses == [0, 0] else 1)
PY
  status=$?
  [ "$status" = 0 ] || fail "a socket: a run ended with a failure"
  check_log "standard error a socket" "$work/pair.log"
  check_log "a listening socket" "$work/listen.log"
fi

[ "$failures" = 0 ] || exit 1
echo "the log reached a FIFO and sockets"
