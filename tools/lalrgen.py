#!/usr/bin/env python3
"""Generates the expression parser's LALR(1) tables (src/expr/parsetables.inc).

The tables follow the usual yacc conventions so that the parser reads tokens,
detects errors and runs actions in the classic order:
  - LALR(1) lookaheads (canonical LR(1) states merged by core);
  - shift/reduce conflicts settled by precedence and associativity, and by
    shifting where a rule or token has no precedence (reported);
  - reduce/reduce conflicts settled in favour of the earlier rule (reported);
  - in every state that reduces, the reduction with the most lookaheads
    becomes the default and is taken for any token without an entry;
  - a state whose only action is its default reduction reduces without
    reading a lookahead.

Run it from the repository root after changing the grammar below:
    python3 tools/lalrgen.py > src/expr/parsetables.inc
"""

import sys

# Terminals in the order of enum token in src/expr/lexer.h.  TOK_END is the
# end marker; "error" is the error-recovery terminal and gets the next number.
TERMINALS = [
    "TOK_END", "TOK_EOL", "TOK_NUMBER", "TOK_UNIT", "TOK_BUILTIN", "TOK_LOG",
    "TOK_FUNCTION", "TOK_POWER", "TOK_STARHIGH", "TOK_STAR", "TOK_DIVIDE",
    "TOK_NUMDIV", "TOK_SQRT", "TOK_CUBEROOT", "TOK_PLUS", "TOK_MINUS",
    "TOK_PRODMINUS", "TOK_INVERSE", "TOK_LPAREN", "TOK_COMMA", "TOK_RPAREN",
    "TOK_BADNUMBER", "TOK_NUMOVERFLOW", "TOK_NUMUNDERFLOW", "TOK_DIGITSUFFIX",
    "TOK_NOPREVIOUS", "TOK_MEMERROR", "TOK_PRODUCTFULL", "error",
]

# Precedence levels from loosest to tightest; JUXTAPOSE and UNARY are
# pseudo-tokens used only by %prec.
PRECEDENCE = [
    ("left", ["TOK_PLUS", "TOK_MINUS"]),
    ("left", ["TOK_STAR", "TOK_DIVIDE"]),
    ("left", ["TOK_STARHIGH"]),
    ("left", ["UNARY"]),
    ("left", ["TOK_PRODMINUS", "JUXTAPOSE"]),
    ("nonassoc", ["TOK_NUMBER", "TOK_UNIT", "TOK_BUILTIN", "TOK_LOG",
                  "TOK_FUNCTION", "TOK_SQRT", "TOK_CUBEROOT", "TOK_INVERSE",
                  "TOK_LPAREN", "TOK_BADNUMBER", "TOK_NUMOVERFLOW",
                  "TOK_NUMUNDERFLOW", "TOK_DIGITSUFFIX", "TOK_NOPREVIOUS",
                  "TOK_MEMERROR", "TOK_PRODUCTFULL"]),
    ("right", ["TOK_POWER"]),
    ("left", ["TOK_NUMDIV"]),
]

# The grammar: (rule name for the C++ action, left side, right side, %prec).
# Rule numbers (from 1) follow this order; rule 0 is the augmented start.
RULES = [
    ("RULE_EMPTY", "statement", ["TOK_EOL"], None),
    ("RULE_STATEMENT", "statement", ["top", "TOK_EOL"], None),
    ("RULE_RECOVER", "statement", ["error"], None),
    ("RULE_TOPEXPR", "top", ["expr"], None),
    ("RULE_TOPRECIPROCALS", "top", ["reciprocals"], None),
    ("RULE_RECIPROCAL", "reciprocals", ["TOK_DIVIDE", "term"], None),
    ("RULE_RECIPROCALS", "reciprocals", ["reciprocals", "reciprocals"], "JUXTAPOSE"),
    ("RULE_EXPRTERM", "expr", ["term"], None),
    ("RULE_NEGATEPROD", "expr", ["TOK_PRODMINUS", "term"], "UNARY"),
    ("RULE_NEGATE", "expr", ["TOK_MINUS", "term"], "UNARY"),
    ("RULE_ADD", "expr", ["expr", "TOK_PLUS", "expr"], None),
    ("RULE_SUBTRACT", "expr", ["expr", "TOK_MINUS", "expr"], None),
    ("RULE_DIVIDE", "expr", ["expr", "TOK_DIVIDE", "expr"], None),
    ("RULE_STARHIGH", "expr", ["expr", "TOK_STARHIGH", "expr"], None),
    ("RULE_STAR", "expr", ["expr", "TOK_STAR", "expr"], None),
    ("RULE_NUMBER", "number", ["TOK_NUMBER"], None),
    ("RULE_NUMDIV", "number", ["number", "TOK_NUMDIV", "number"], None),
    ("RULE_FIRSTARG", "arguments", ["expr"], None),
    ("RULE_NEXTARG", "arguments", ["arguments", "TOK_COMMA", "expr"], None),
    ("RULE_PARENLIST", "parenlist", ["TOK_LPAREN", "arguments", "TOK_RPAREN"], None),
    ("RULE_TERMNUMBER", "term", ["number"], None),
    ("RULE_TERMUNIT", "term", ["TOK_UNIT"], None),
    ("RULE_POWER", "term", ["term", "TOK_POWER", "term"], None),
    ("RULE_PRODMINUS", "term", ["term", "TOK_PRODMINUS", "term"], None),
    ("RULE_JUXTAPOSE", "term", ["term", "term"], "JUXTAPOSE"),
    ("RULE_PARENS", "term", ["parenlist"], None),
    ("RULE_SQRT", "term", ["TOK_SQRT", "parenlist"], None),
    ("RULE_CUBEROOT", "term", ["TOK_CUBEROOT", "parenlist"], None),
    ("RULE_BUILTIN", "term", ["TOK_BUILTIN", "parenlist"], None),
    ("RULE_LOG", "term", ["TOK_LOG", "parenlist"], None),
    ("RULE_FUNCTION", "term", ["TOK_FUNCTION", "parenlist"], None),
    ("RULE_INVERSEFUNCTION", "term", ["TOK_INVERSE", "TOK_FUNCTION", "parenlist"], None),
    ("RULE_POWERNEGPROD", "term", ["term", "TOK_POWER", "TOK_PRODMINUS", "term"], "TOK_POWER"),
    ("RULE_POWERNEG", "term", ["term", "TOK_POWER", "TOK_MINUS", "term"], "TOK_POWER"),
    ("RULE_BADNUMBER", "term", ["TOK_BADNUMBER"], None),
    ("RULE_NUMOVERFLOW", "term", ["TOK_NUMOVERFLOW"], None),
    ("RULE_NUMUNDERFLOW", "term", ["TOK_NUMUNDERFLOW"], None),
    ("RULE_MEMERROR", "term", ["TOK_MEMERROR"], None),
    ("RULE_DIGITSUFFIX", "term", ["TOK_DIGITSUFFIX"], None),
    ("RULE_NOPREVIOUS", "term", ["TOK_NOPREVIOUS"], None),
    ("RULE_INVERSEUNIT", "term", ["TOK_INVERSE", "TOK_UNIT"], None),
    ("RULE_PRODUCTFULL", "term", ["TOK_PRODUCTFULL"], None),
]

START = "statement"


def main():
    nonterminals = []
    for _, lhs, _, _ in RULES:
        if lhs not in nonterminals:
            nonterminals.append(lhs)
    terms = set(TERMINALS)
    for _, _, rhs, _ in RULES:
        for sym in rhs:
            if sym not in terms and sym not in nonterminals:
                sys.exit("unknown symbol " + sym)

    # Rule 0 is $accept: statement TOK_END.
    rules = [("$accept", [START, "TOK_END"])] + [(l, r) for _, l, r, _ in RULES]
    names = ["RULE_ACCEPT"] + [n for n, _, _, _ in RULES]

    level = {}
    assoc = {}
    for i, (kind, toks) in enumerate(PRECEDENCE):
        for t in toks:
            level[t] = i + 1
            assoc[t] = kind

    def ruleprec(i):
        if i == 0:
            return None
        explicit = RULES[i - 1][3]
        if explicit:
            return explicit
        last = None
        for sym in rules[i][1]:
            if sym in terms:
                last = sym
        return last if last in level else None

    # FIRST sets (no empty rules in this grammar, but handle them anyway).
    nullable = set()
    first = {t: {t} for t in TERMINALS}
    for n in nonterminals + ["$accept"]:
        first[n] = set()
    changed = True
    while changed:
        changed = False
        for lhs, rhs in rules:
            before = len(first[lhs])
            all_nullable = True
            for sym in rhs:
                first[lhs] |= first[sym]
                if sym not in nullable:
                    all_nullable = False
                    break
            if all_nullable and lhs not in nullable:
                nullable.add(lhs)
                changed = True
            if len(first[lhs]) != before:
                changed = True

    def first_of(seq, la):
        out = set()
        for sym in seq:
            out |= first[sym]
            if sym not in nullable:
                return out
        out.add(la)
        return out

    by_lhs = {}
    for i, (lhs, _) in enumerate(rules):
        by_lhs.setdefault(lhs, []).append(i)

    def closure(items):
        result = set(items)
        work = list(items)
        while work:
            rule, dot, la = work.pop()
            rhs = rules[rule][1]
            if dot < len(rhs) and rhs[dot] in by_lhs:
                for la2 in first_of(rhs[dot + 1:], la):
                    for r in by_lhs[rhs[dot]]:
                        item = (r, 0, la2)
                        if item not in result:
                            result.add(item)
                            work.append(item)
        return frozenset(result)

    def goto(items, sym):
        moved = [(r, d + 1, la) for r, d, la in items
                 if d < len(rules[r][1]) and rules[r][1][d] == sym]
        return closure(moved) if moved else None

    symbols = TERMINALS + nonterminals

    # Canonical LR(1) states, then merged by core into LALR(1) states.
    start = closure([(0, 0, "TOK_END")])
    lr1 = [start]
    index = {start: 0}
    transitions = {}
    i = 0
    while i < len(lr1):
        for sym in symbols:
            nxt = goto(lr1[i], sym)
            if nxt is None:
                continue
            if nxt not in index:
                index[nxt] = len(lr1)
                lr1.append(nxt)
            transitions[(i, sym)] = index[nxt]
        i += 1

    def core(items):
        return frozenset((r, d) for r, d, _ in items)

    core_index = {}
    order = []
    for s in lr1:
        c = core(s)
        if c not in core_index:
            core_index[c] = len(order)
            order.append(c)
    nstates = len(order)
    lookaheads = [dict() for _ in range(nstates)]
    for s in lr1:
        st = core_index[core(s)]
        for r, d, la in s:
            lookaheads[st].setdefault((r, d), set()).add(la)
    lalr_goto = {}
    for (src, sym), dst in transitions.items():
        lalr_goto[(core_index[core(lr1[src])], sym)] = core_index[core(lr1[dst])]

    ACCEPT = "accept"
    actions = []
    defaults = []
    conflicts = []
    resolved = []
    for st in range(nstates):
        row = {}
        for t in TERMINALS:
            if (st, t) in lalr_goto:
                row[t] = ("shift", lalr_goto[(st, t)])
        for (r, d), las in sorted(lookaheads[st].items()):
            if d != len(rules[r][1]):
                continue
            for la in sorted(las, key=TERMINALS.index):
                if r == 0:
                    continue
                old = row.get(la)
                if old is None:
                    row[la] = ("reduce", r)
                elif old[0] == "reduce":
                    conflicts.append("state %d: reduce/reduce on %s (rules %d, %d)"
                                     % (st, la, old[1], r))
                    if r < old[1]:
                        row[la] = ("reduce", r)
                elif old[0] == "shift":
                    p = ruleprec(r)
                    if p is None or la not in level:
                        conflicts.append("state %d: shift/reduce on %s (rule %d), shifting"
                                         % (st, la, r))
                        continue
                    resolved.append("state %d: %s vs rule %d (%s): %s" % (
                        st, la, r, names[r],
                        "shift" if level[la] > level[p] or (level[la] == level[p] and assoc[la] == "right")
                        else "reduce" if level[la] < level[p] or assoc[la] == "left" else "error"))
                    if level[la] > level[p]:
                        continue
                    if level[la] < level[p]:
                        row[la] = ("reduce", r)
                    elif assoc[la] == "left":
                        row[la] = ("reduce", r)
                    elif assoc[la] == "right":
                        continue
                    else:
                        row[la] = ("error", 0)
        if (0, 1) in lookaheads[st]:  # $accept: statement . TOK_END
            row["TOK_END"] = (ACCEPT, 0)
        counts = {}
        for t, (kind, arg) in row.items():
            if kind == "reduce":
                counts[arg] = counts.get(arg, 0) + 1
        default = 0
        best = 0
        for r in sorted(counts):
            if counts[r] > best:
                best = counts[r]
                default = r
        shifts_error = row.get("error", (None,))[0] == "shift"
        if shifts_error:
            default = 0
        actions.append(row)
        defaults.append(default)

    if "--report" in sys.argv:
        for c in resolved:
            sys.stderr.write("lalrgen: resolved " + c + "\n")
    if conflicts:
        for c in conflicts:
            sys.stderr.write("lalrgen: " + c + "\n")

    out = sys.stdout
    out.write("// parsetables.inc: LALR(1) tables of the expression grammar, made by\n")
    out.write("// tools/lalrgen.py; regenerate rather than edit.\n\n")
    out.write("const int PARSESTATES = %d;\n" % nstates)
    out.write("const int PARSETERMINALS = %d;  // TOKENCOUNT, then the error terminal\n"
              % len(TERMINALS))
    out.write("const int PARSENONTERMINALS = %d;\n" % len(nonterminals))
    out.write("const int ERRORTERMINAL = %d;\n" % TERMINALS.index("error"))
    out.write("const int ACCEPTACTION = %d;\n\n" % 32767)
    out.write("enum parserule {\n")
    for i, n in enumerate(names):
        out.write("  %s = %d,\n" % (n, i))
    out.write("};\n\n")
    out.write("enum nonterminal {\n")
    for i, n in enumerate(nonterminals):
        out.write("  NT_%s = %d,\n" % (n.upper(), i))
    out.write("};\n\n")
    out.write("// Left side and length of each rule.\n")
    out.write("static const signed char rulelhs[] = {-1")
    for lhs, rhs in rules[1:]:
        out.write(", NT_%s" % lhs.upper())
    out.write("};\n")
    out.write("static const signed char rulelength[] = {%s};\n\n"
              % ", ".join(str(len(rhs)) for _, rhs in rules))
    out.write("// Per state and terminal: a positive number shifts to that state minus 1,\n")
    out.write("// a negative one reduces by that rule, 0 takes the default reduction or\n")
    out.write("// fails, ACCEPTACTION accepts.  Entries of the default rule are left 0.\n")
    out.write("static const short parseaction[PARSESTATES][PARSETERMINALS] = {\n")
    for st in range(nstates):
        cells = []
        for t in TERMINALS:
            kind, arg = actions[st].get(t, (None, 0))
            if kind == "shift":
                cells.append(str(arg + 1))
            elif kind == "reduce" and arg != defaults[st]:
                cells.append(str(-arg))
            elif kind == ACCEPT:
                cells.append("ACCEPTACTION")
            else:
                cells.append("0")
        out.write("  {%s},\n" % ", ".join(cells))
    out.write("};\n\n")
    out.write("// The default reduction of each state, 0 for none.\n")
    out.write("static const signed char parsedefault[PARSESTATES] = {%s};\n\n"
              % ", ".join(str(d) for d in defaults))
    out.write("// 1 when a state must read a lookahead before acting.\n")
    needs = []
    for st in range(nstates):
        explicit = any(k in ("shift", "error", ACCEPT) or (k == "reduce" and a != defaults[st])
                       for k, a in actions[st].values())
        needs.append("1" if explicit or defaults[st] == 0 else "0")
    out.write("static const signed char parselookahead[PARSESTATES] = {%s};\n\n"
              % ", ".join(needs))
    out.write("// The state reached from each state on each nonterminal, -1 for none.\n")
    out.write("static const signed char parsegoto[PARSESTATES][PARSENONTERMINALS] = {\n")
    for st in range(nstates):
        out.write("  {%s},\n" % ", ".join(str(lalr_goto.get((st, n), -1)) for n in nonterminals))
    out.write("};\n")
    sys.stderr.write("lalrgen: %d states, %d conflicts reported\n" % (nstates, len(conflicts)))


if __name__ == "__main__":
    main()
