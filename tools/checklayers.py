#!/usr/bin/env python3
"""Checks that every include in src/ points down the layer order.

Usage: python3 tools/checklayers.py [SRCDIR]

The layers, bottom first.  The unit algebra and the expression language call
each other (reduction parses definitions, the parser's actions reduce), so
they form one layer, the engine.  A file may include headers of its own layer
and of the layers below it; tests (*_test.cc) may include anything.
"""

import os
import re
import sys

LAYERS = [["common"], ["core"], ["env"], ["algebra", "expr"], ["database"],
          ["output"], ["search"], ["assist"], ["api"], ["driver"], ["update"]]
RANK = {folder: i for i, group in enumerate(LAYERS) for folder in group}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"')


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    faults = []
    for folder in sorted(os.listdir(top)):
        path = os.path.join(top, folder)
        if not os.path.isdir(path):
            continue
        if folder not in RANK:
            faults.append("%s: folder is in no layer" % folder)
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith("_test.cc") or not name.endswith((".h", ".cc", ".inc")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if target not in RANK:
                        faults.append("%s/%s:%d: includes unknown folder %s" % (folder, name, number, target))
                    elif RANK[target] > RANK[folder]:
                        faults.append("%s/%s:%d: includes %s, a layer above" % (folder, name, number, match.group(0).split('"')[1]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
