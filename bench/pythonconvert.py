"""pythonconvert.py: conversions per second through the Python package, on
one thread and on four, each way a program would call it: quorvex.convert
(the shared default database, one session per thread), a Session of its own
per thread, and a compiled Converter called with one number or with a list.
See bench/README.md.

Usage: PYTHONPATH=BUILD/python python3 bench/pythonconvert.py [SECONDS]
"""

import statistics
import sys
import threading
import time

import quorvex

# The mix of bench/apiconvert.cc.
PAIRS = [("3 ft", "cm"), ("60 mph", "km/hr"), ("1 gallon", "liter"), ("2 acre ft", "m^3"),
         ("100 btu", "kWh"), ("5 lb", "kg"), ("1 lightyear", "km"), ("32 psi", "kPa"),
         ("2 cups", "tbsp"), ("9.81 m/s^2", "ft/s^2"), ("tempF(98.6)", "tempC"),
         ("1.8 m", "ft;in")]
NUMBERS = [float(i) for i in range(1000)]


def module_convert(db):
    convert = quorvex.convert

    def work(n):
        for i in range(n):
            have, want = PAIRS[i % len(PAIRS)]
            convert(have, want)
    return work, 1


def own_session(db):
    s = db.session()

    def work(n):
        for i in range(n):
            have, want = PAIRS[i % len(PAIRS)]
            s.convert(have, want)
    return work, 1


def converter_number(db):
    c = db.session().converter("ft", "cm")

    def work(n):
        for i in range(n):
            c(3.0)
    return work, 1


def converter_list(db):
    c = db.session().converter("ft", "cm")

    def work(n):
        for _ in range(n):
            c(NUMBERS)
    return work, len(NUMBERS)


def rate(make, db, threads, seconds):
    """Calls per second (numbers per second for lists) of threads threads,
    each running its own work for about seconds."""
    works = [make(db) for _ in range(threads)]
    per = works[0][1]
    # Calibrate one thread's batch to a tenth of the time.
    n = 1
    while True:
        t = time.perf_counter()
        works[0][0](n)
        if time.perf_counter() - t > seconds / 10:
            break
        n *= 2
    batches = 10
    barrier = threading.Barrier(threads + 1)

    def run(work):
        barrier.wait()
        for _ in range(batches):
            work(n)

    pool = [threading.Thread(target=run, args=(w[0],)) for w in works]
    for p in pool:
        p.start()
    barrier.wait()
    start = time.perf_counter()
    for p in pool:
        p.join()
    elapsed = time.perf_counter() - start
    return threads * batches * n * per / elapsed


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    db = quorvex.Database()
    quorvex.convert("3 ft", "cm")
    rows = [("quorvex.convert, the 12-pair mix", module_convert, "conversions"),
            ("Session.convert, the 12-pair mix", own_session, "conversions"),
            ("Converter(ft, cm) on one number", converter_number, "calls"),
            ("Converter(ft, cm) on a list of 1000", converter_list, "numbers")]
    print("%-38s %14s %14s %8s" % ("", "1 thread /s", "4 threads /s", "ratio"))
    for label, make, unit in rows:
        one = statistics.median(rate(make, db, 1, seconds) for _ in range(3))
        four = statistics.median(rate(make, db, 4, seconds) for _ in range(3))
        print("%-38s %14.0f %14.0f %8.2f  (%s)" % (label, one, four, four / one, unit))


if __name__ == "__main__":
    main()
