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
P1, P2, P3, P4, P5 = (0x9E3779B185EBCA87, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9,
                      0x85EBCA77C2B2AE63, 0x27D4EB2F165667C5)


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & MASK


def xxh64(data, seed=0):
    """The XXH64 hash, as common/hash.cc computes it."""
    def rnd(acc, lane):
        acc = (acc + lane * P2) & MASK
        return (rotl(acc, 31) * P1) & MASK

    n = len(data)
    p = 0
    if n >= 32:
        v = [(seed + P1 + P2) & MASK, (seed + P2) & MASK, seed, (seed - P1) & MASK]
        lanes = struct.unpack_from("<%dQ" % (n // 32 * 4), data)
        for i in range(0, len(lanes), 4):
            v = [rnd(v[j], lanes[i + j]) for j in range(4)]
        p = n // 32 * 32
        h = (rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18)) & MASK
        for lane in v:
            h = ((h ^ rnd(0, lane)) * P1 + P4) & MASK
    else:
        h = (seed + P5) & MASK
    h = (h + n) & MASK
    while n - p >= 8:
        (k,) = struct.unpack_from("<Q", data, p)
        h = (rotl(h ^ rnd(0, k), 27) * P1 + P4) & MASK
        p += 8
    if n - p >= 4:
        (k,) = struct.unpack_from("<I", data, p)
        h = (rotl(h ^ (k * P1 & MASK), 23) * P2 + P3) & MASK
        p += 4
    while p < n:
        h = (rotl(h ^ (data[p] * P5 & MASK), 11) * P1) & MASK
        p += 1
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
    put(data, len(data) - 8, xxh64(bytes(data[:-8])))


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
