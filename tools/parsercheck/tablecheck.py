#!/usr/bin/env python3
"""Compares the parser tables in src/expr/parsetables.inc with the automaton
bison builds from the same grammar, src/expr/grammar.y.

    python3 tools/lalrgen.py --bison GRAMMAR.y
    bison --xml=GRAMMAR.xml GRAMMAR.y
    python3 tools/parsercheck/tablecheck.py GRAMMAR.xml [parsetables.inc]

GRAMMAR.xml is bison's report of that grammar.  The check walks both automata from their start states, pairing the states that
the same symbols reach, and then compares in every pair of states what the
parser does on each terminal: shift (to the paired state), reduce by which
rule, the default reduction, an explicit error, and whether a lookahead is
read at all.  It also compares bison's rules, by their symbols, and the
precedence of every terminal with those of grammar.y.  Exit status 0 when everything matches.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def loadlalrgen():
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    sys.dont_write_bytecode = True
    import lalrgen
    return lalrgen


def readarrays(path):
    """The integer arrays and constants of parsetables.inc."""
    text = open(path).read()
    consts = {m.group(1): int(m.group(2))
              for m in re.finditer(r"const int (\w+) = (\d+);", text)}
    enums = {m.group(1): int(m.group(2))
             for m in re.finditer(r"^\s+(\w+) = (\d+),$", text, re.M)}

    def value(tok):
        tok = tok.strip()
        if tok in consts:
            return consts[tok]
        if tok in enums:
            return enums[tok]
        return int(tok)

    arrays = {}
    for m in re.finditer(r"static const [\w ]+? (\w+)(\[[^=]*\])\s*=\s*\{(.*?)\};", text, re.S):
        name, body = m.group(1), m.group(3)
        rows = re.findall(r"\{([^{}]*)\}", body)
        if rows:
            arrays[name] = [[value(t) for t in r.split(",")] for r in rows]
        else:
            arrays[name] = [value(t) for t in body.split(",")]
    return consts, arrays


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    incpath = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        ROOT, "src", "expr", "parsetables.inc")
    lalrgen = loadlalrgen()
    bisonname = lalrgen.bisonname
    g = lalrgen.readgrammar()
    consts, arrays = readarrays(incpath)
    terminals = g.terminals
    nonterminals = g.nonterminals()
    accept = consts["ACCEPTACTION"]
    problems = []

    root = ET.parse(sys.argv[1]).getroot()
    grammar = root.find("grammar")

    # The rules, in order, and their %prec.
    brules = []
    for rule in grammar.find("rules"):
        lhs = rule.find("lhs").text
        rhs = [s.text for s in rule.find("rhs") if s.tag == "symbol"]
        brules.append((lhs, rhs, rule.get("percent_prec")))
    wanted = [("$accept", [g.start, "$end"], None)] + [
        (r.lhs, [bisonname(s) for s in r.rhs], bisonname(r.prec) if r.prec else None)
        for r in g.rules]
    if brules != wanted:
        for i, (a, b) in enumerate(zip(brules, wanted)):
            if a != b:
                problems.append("rule %d: bison %s, grammar.y %s" % (i, a, b))
        if len(brules) != len(wanted):
            problems.append("bison has %d rules, grammar.y %d" % (len(brules), len(wanted)))

    # The precedence of each terminal.
    level = {}
    for i, (kind, toks) in enumerate(g.precedence):
        for t in toks:
            level[bisonname(t)] = (str(i + 1), kind)
    for term in grammar.find("terminals"):
        name = term.get("name")
        got = (term.get("prec"), term.get("assoc")) if term.get("prec") else None
        if got != level.get(name):
            problems.append("precedence of %s: bison %s, grammar.y %s" % (name, got, level.get(name)))

    # Bison's automaton: per state, shifts and gotos, reductions per
    # lookahead (with "$default"), explicit errors.
    bstates = {}
    for st in root.find("automaton"):
        number = int(st.get("number"))
        acts = st.find("actions")
        shifts = {t.get("symbol"): int(t.get("state"))
                  for t in acts.find("transitions") if t.get("type") == "shift"}
        gotos = {t.get("symbol"): int(t.get("state"))
                 for t in acts.find("transitions") if t.get("type") == "goto"}
        errors = {e.get("symbol") for e in acts.find("errors")}
        reds = {}
        for r in acts.find("reductions"):
            if r.get("enabled") != "true":
                continue
            rule = r.get("rule")
            reds[r.get("symbol")] = 0 if rule == "accept" else int(rule)
        bstates[number] = (shifts, gotos, errors, reds)

    # Pair the states, starting from both start states.
    pairing = {0: 0}
    work = [0]
    action = arrays["parseaction"]
    goto = arrays["parsegoto"]
    while work:
        q = work.pop()
        b = pairing[q]
        shifts, gotos, _, _ = bstates[b]
        for ti, t in enumerate(terminals):
            a = action[q][ti]
            if 0 < a < accept and bisonname(t) in shifts:
                target = a - 1
                if target not in pairing:
                    pairing[target] = shifts[bisonname(t)]
                    work.append(target)
                elif pairing[target] != shifts[bisonname(t)]:
                    problems.append("state %d: %s reaches states that do not pair" % (q, t))
        for ni, n in enumerate(nonterminals):
            target = goto[q][ni]
            if target >= 0 and n in gotos:
                if target not in pairing:
                    pairing[target] = gotos[n]
                    work.append(target)
                elif pairing[target] != gotos[n]:
                    problems.append("state %d: goto %s reaches states that do not pair" % (q, n))

    if sorted(pairing.values()) != sorted(set(pairing.values())):
        problems.append("two table states pair with one bison state")
    # Bison's final state (after $end) has no counterpart: the table accepts
    # on TOK_END in the state before it.
    finals = {s for s, (_, _, _, reds) in bstates.items() if reds.get("$default") == 0}
    unpaired = set(bstates) - set(pairing.values()) - finals
    if unpaired:
        problems.append("bison states without a table state: %s" % sorted(unpaired))
    # A table state that no action reaches cannot matter; lalrgen keeps the
    # state after TOK_END although the table accepts on TOK_END instead.
    unreachable = sorted(set(range(consts["PARSESTATES"])) - set(pairing))
    for q in unreachable:
        entered = any(0 < a < accept and a - 1 == q for row in action for a in row) or any(
            g == q for row in goto for g in row)
        if entered:
            problems.append("table state %d is entered but has no bison state" % q)
        else:
            print("tablecheck: note: table state %d is never entered" % q)

    default = arrays["parsedefault"]
    lookahead = arrays["parselookahead"]
    for q, b in sorted(pairing.items()):
        shifts, gotos, errors, reds = bstates[b]
        bdefault = reds.get("$default", 0)
        if bdefault != default[q]:
            problems.append("state %d (bison %d): default reduction %d, bison %d"
                            % (q, b, default[q], bdefault))
        for ti, t in enumerate(terminals):
            name = bisonname(t)
            a = action[q][ti]
            if a == accept:
                mine = ("accept",)
            elif a > 0:
                mine = ("shift", a - 1)
            elif a < 0:
                mine = ("reduce", -a)
            else:
                mine = ("default",) if default[q] else ("error",)
            if name in shifts:
                target = shifts[name]
                if target in finals:
                    theirs = ("accept",)
                else:
                    back = [k for k, v in pairing.items() if v == target]
                    theirs = ("shift", back[0] if back else None)
            elif name in errors:
                theirs = ("error",)  # explicit, whatever the default
            elif name in reds and reds[name] != bdefault:
                theirs = ("reduce", reds[name])
            else:
                theirs = ("default",) if bdefault else ("error",)
            if mine != theirs:
                problems.append("state %d (bison %d) on %s: table %s, bison %s"
                                % (q, b, t, mine, theirs))
        # yacc.c reads a lookahead unless the state's only action is its
        # default reduction.
        breads = 0 if bdefault and not shifts and not errors and all(
            r == bdefault for k, r in reds.items()) else 1
        if breads != lookahead[q]:
            problems.append("state %d (bison %d): reads a lookahead %d, bison %d"
                            % (q, b, lookahead[q], breads))
        for ni, n in enumerate(nonterminals):
            target = goto[q][ni]
            mine = target if target >= 0 else None
            theirs = gotos.get(n)
            if (mine is None) != (theirs is None) or (
                    mine is not None and pairing.get(mine) != theirs):
                problems.append("state %d (bison %d): goto on %s differs" % (q, b, n))

    for p in problems:
        print("tablecheck: " + p)
    print("tablecheck: %d states paired, %d rules, %s"
          % (len(pairing), len(brules) - 1, "tables agree" if not problems else
             "%d differences" % len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
