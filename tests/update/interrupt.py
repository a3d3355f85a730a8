#!/usr/bin/env python3
"""Ends the updater by a signal while its temporary file exists.

Usage: interrupt.py UPDATER DOCUMENT DIRECTORY

Runs UPDATER --input DOCUMENT --output DIRECTORY/currency.units again and
again, watching DIRECTORY.  As soon as a temporary file appears beside
currency.units the updater is stopped (SIGSTOP), sent SIGINT, SIGTERM or
SIGHUP in turn, and let go.  It must then die by that signal, leave
currency.units as it was and leave no other file.  Exit 0 when every caught
run did so, 1 otherwise; how many runs were caught is printed.
"""

import os
import signal
import subprocess
import sys

SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
WANTED = 3 * len(SIGNALS)   # caught runs to have, at most
ATTEMPTS = 300


def main():
    updater, document, directory = sys.argv[1:4]
    target = os.path.join(directory, "currency.units")
    with open(target, "rb") as f:
        before = f.read()
    caught = failures = 0
    for attempt in range(ATTEMPTS):
        if caught >= WANTED:
            break
        sig = SIGNALS[caught % len(SIGNALS)]
        child = subprocess.Popen([updater, "--input", document, "--output", target],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stopped = False
        while child.poll() is None:
            if len(os.listdir(directory)) > 1:
                try:
                    os.kill(child.pid, signal.SIGSTOP)
                except ProcessLookupError:
                    break
                stopped = True
                break
        if stopped:
            # The temporary file may have been renamed just before the stop.
            if len(os.listdir(directory)) > 1:
                caught += 1
                os.kill(child.pid, sig)
                os.kill(child.pid, signal.SIGCONT)
                status = child.wait()
                left = sorted(os.listdir(directory))
                with open(target, "rb") as f:
                    kept = f.read() == before
                if status != -sig or left != ["currency.units"] or not kept:
                    print("FAIL: %s: status %d, the directory holds %s, the file %s" %
                          (sig.name, status, left, "is unchanged" if kept else "changed"))
                    failures += 1
                continue
            os.kill(child.pid, signal.SIGCONT)
        child.wait()
        # A run that finished wrote the same rates: the file must be whole.
        with open(target, "rb") as f:
            before = f.read()
    print("%d runs ended while the temporary file existed, in %d attempts" % (caught, attempt + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
