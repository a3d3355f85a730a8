#!/usr/bin/env python3
"""imagetool.py: reads and changes database image files for the tests.

Usage: imagetool.py FILE COMMAND [ARGS...]

  get FIELD                 print a header field
  set FIELD VALUE           set a header field (VALUE decimal or 0x hex)
  poke FIELD INDEX VALUE    set the 8-byte word INDEX of the region at FIELD
  replace OLD NEW           replace the first OLD by NEW (same length)
  flip OFFSET BIT           flip one bit
  swapnames                 swap the first two sorted function names
  fillindex                 point every empty index slot at the first unit
  truncate SIZE             cut the file to SIZE bytes

Every change but flip and truncate (which stand for damage) is followed by
a fresh checksum, so that only the structure checks can refuse the image;
`fix` alone sets the checksum.
"""

import struct
import sys

FIELDS = ("base size units unitcount prefixes prefixcount lists listcount utabheads "
          "ptabheads index indexsize pendingnames pendingcount texts textslength "
          "functions functionslength events eventslength key keylength indexedunits "
          "unitnamemax prefixnamemax firstlist lastlist promptprefix units_ prefixes_ "
          "funcs_").split()
MASK = (1 << 64) - 1
P1, P2, P3, P4 = (0x9E3779B185EBCA87, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9,
                  0x85EBCA77C2B2AE63)
LANES, STRIPES = 8, 16


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & MASK


def splitmix(count):
    x, keys = 0x51A7E5C0FFEE1234, []
    for _ in range(count):
        x = (x + 0x9E3779B97F4A7C15) & MASK
        z = x
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        keys.append(z ^ (z >> 31))
    return keys


KEYS = splitmix(STRIPES - 1 + 2 * LANES)
STIRKEYS = KEYS[STRIPES - 1 + LANES:]


def checksum(data):
    """The image checksum, as common/checksum.cc computes it."""
    n = len(data)
    padded = bytes(data) + bytes(-n % 64)
    words = struct.unpack("<%dQ" % (len(padded) // 8), padded)
    acc = [(P1 * (j + 1)) & MASK for j in range(LANES)]
    s = 0
    for i in range(0, len(words), LANES):
        for j in range(LANES):
            w = words[i + j]
            k = w ^ KEYS[s + j]
            acc[j ^ 1] = (acc[j ^ 1] + w) & MASK
            acc[j] = (acc[j] + (k & 0xFFFFFFFF) * (k >> 32)) & MASK
        s += 1
        # The padded last stripe is never followed by a stir.
        if s == STRIPES and (i + LANES) * 8 <= n:
            for j in range(LANES):
                a = acc[j]
                a ^= a >> 47
                a ^= STIRKEYS[j]
                acc[j] = (a * 0x9E3779B1) & MASK
            s = 0
    h = (n * P1 + P3) & MASK
    for a in acc:
        x = (rotl((a * P2) & MASK, 31) * P1) & MASK
        h = (rotl(h ^ x, 27) * P1 + P4) & MASK
    h ^= h >> 33
    h = (h * P2) & MASK
    h ^= h >> 29
    h = (h * P3) & MASK
    h ^= h >> 32
    return h


def offset(field):
    return 8 + 8 * FIELDS.index(field)


def get(data, field):
    return struct.unpack_from("<Q", data, offset(field))[0]


def put(data, at, value):
    struct.pack_into("<Q", data, at, value & MASK)


def fix(data):
    put(data, len(data) - 8, checksum(bytes(data[:-8])))


def main():
    path, command, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    number = lambda text: int(text, 0)
    if command == "get":
        print(get(data, args[0]))
        return
    if command == "set":
        put(data, offset(args[0]), number(args[1]))
    elif command == "poke":
        put(data, get(data, args[0]) + 8 * number(args[1]), number(args[2]))
    elif command == "replace":
        old, new = args[0].encode(), args[1].encode()
        at = data.index(old)
        data[at:at + len(old)] = new
    elif command == "flip":
        data[number(args[0])] ^= 1 << number(args[1])
    elif command == "swapnames":
        at = get(data, "pendingnames")
        a, b = struct.unpack_from("<2Q", data, at)
        struct.pack_into("<2Q", data, at, b, a)
    elif command == "fillindex":
        at, slots = get(data, "index"), get(data, "indexsize")
        first = get(data, "base") + get(data, "units")
        for i in range(slots):
            if struct.unpack_from("<Q", data, at + 8 * i)[0] == 0:
                put(data, at + 8 * i, first)
        put(data, offset("indexedunits"), slots)
    elif command == "truncate":
        del data[number(args[0]):]
    elif command != "fix":
        sys.exit("imagetool.py: unknown command " + command)
    if command not in ("flip", "truncate"):
        fix(data)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
