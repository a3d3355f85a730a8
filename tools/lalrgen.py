#!/usr/bin/env python3
"""Generates the expression parser from its grammar, src/expr/grammar.y.

    python3 tools/lalrgen.py            writes src/expr/parsetables.inc and
                                        src/expr/parseactions.inc
    python3 tools/lalrgen.py --check    exits with 1 when either differs
                                        from what the grammar makes
    python3 tools/lalrgen.py --bison FILE
                                        writes the grammar as a bison grammar
                                        (for tools/parsercheck)
    --report                            also lists every conflict that
                                        precedence settled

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

The terminals must be those of enum token in src/expr/lexer.h, in its order.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GRAMMAR = os.path.join(ROOT, "src", "expr", "grammar.y")
LEXERHEADER = os.path.join(ROOT, "src", "expr", "lexer.h")
TABLES = os.path.join(ROOT, "src", "expr", "parsetables.inc")
ACTIONS = os.path.join(ROOT, "src", "expr", "parseactions.inc")


class GrammarError(Exception):
    pass


class Rule:
    def __init__(self, name, lhs, rhs, prec, action, line):
        self.name = name      # RULE_ + name is its enumerator
        self.lhs = lhs
        self.rhs = rhs
        self.prec = prec      # the %prec symbol, or None
        self.action = action  # the C++ between the braces
        self.line = line


class Grammar:
    def __init__(self):
        self.include = ""
        self.terminals = []    # in token order, then "error"
        self.types = {}        # symbol -> field of tokenvalue
        self.precedence = []   # (associativity, [symbols]), loosest first
        self.destructors = {}  # field -> C++ with $$
        self.start = None
        self.rules = []

    def nonterminals(self):
        out = []
        for r in self.rules:
            if r.lhs not in out:
                out.append(r.lhs)
        return out


def scan(text):
    """The words of a grammar file: (kind, text, line), where kind is
    'word', 'directive', 'type', 'code', 'mark' or the punctuation itself."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("%%", i):
            yield ("mark", "%%", line)
            i += 2
        elif c == "%":
            m = re.compile(r"%[a-z]+").match(text, i)
            if not m:
                raise GrammarError("line %d: stray %%" % line)
            yield ("directive", m.group(0), line)
            i = m.end()
        elif c == "<":
            m = re.compile(r"<(\w+)>").match(text, i)
            if not m:
                raise GrammarError("line %d: stray <" % line)
            yield ("type", m.group(1), line)
            i = m.end()
        elif c == "{":
            start, startline, depth = i, line, 0
            while True:
                if i >= n:
                    raise GrammarError("line %d: unclosed {" % startline)
                c = text[i]
                if c == "\n":
                    line += 1
                elif text.startswith("//", i):
                    while i < n and text[i] != "\n":
                        i += 1
                    continue
                elif text.startswith("/*", i):
                    end = text.index("*/", i) + 2
                    line += text.count("\n", i, end)
                    i = end
                    continue
                elif c in "\"'":
                    i += 1
                    while text[i] != c:
                        i += 2 if text[i] == "\\" else 1
                elif c == "{":
                    depth += 1
                elif c == "}":
                    depth -= 1
                    if depth == 0:
                        i += 1
                        break
                i += 1
            yield ("code", text[start + 1:i - 1], startline)
        elif c.isalpha() or c == "_":
            m = re.compile(r"\w+").match(text, i)
            yield ("word", m.group(0), line)
            i = m.end()
        elif c in ":|;=":
            yield (c, c, line)
            i += 1
        else:
            raise GrammarError("line %d: unexpected %r" % (line, c))


def readgrammar(path=GRAMMAR):
    g = Grammar()
    words = list(scan(open(path).read()))
    words.append(("end", "", 0))
    pos = 0

    def take(kind):
        nonlocal pos
        w = words[pos]
        if w[0] != kind:
            raise GrammarError("line %d: %s expected, found %r" % (w[2], kind, w[1]))
        pos += 1
        return w[1]

    def names():
        nonlocal pos
        out = []
        while words[pos][0] == "word":
            out.append(words[pos][1])
            pos += 1
        return out

    while words[pos][0] != "mark":
        kind, text, line = words[pos]
        pos += 1
        if text == "%include":
            g.include += take("code")
        elif text == "%token":
            field = take("type") if words[pos][0] == "type" else None
            for t in names():
                g.terminals.append(t)
                if field:
                    g.types[t] = field
        elif text in ("%left", "%right", "%nonassoc"):
            g.precedence.append((text[1:], names()))
        elif text == "%type":
            field = take("type")
            for s in names():
                g.types[s] = field
        elif text == "%destructor":
            field = take("type")
            g.destructors[field] = take("code")
        elif text == "%start":
            g.start = take("word")
        else:
            raise GrammarError("line %d: unknown declaration %s" % (line, text))
    take("mark")
    g.terminals.append("error")

    while words[pos][0] != "end":
        lhs = take("word")
        take(":")
        while True:
            line = words[pos][2]
            name = take("word")
            take("=")
            rhs = names()
            prec = None
            if words[pos][1] == "%prec":
                pos += 1
                prec = take("word")
            action = take("code")
            g.rules.append(Rule(name, lhs, rhs, prec, action, line))
            if words[pos][0] == ";":
                pos += 1
                break
            take("|")

    if g.start is None:
        g.start = g.rules[0].lhs
    known = set(g.terminals) | set(g.nonterminals())
    seen = set()
    for r in g.rules:
        for sym in r.rhs:
            if sym not in known:
                raise GrammarError("line %d: unknown symbol %s" % (r.line, sym))
        if r.name in seen:
            raise GrammarError("line %d: a second rule %s" % (r.line, r.name))
        seen.add(r.name)
    return g


def lexertokens(path=LEXERHEADER):
    """The enumerators of enum token in lexer.h, without TOKENCOUNT."""
    body = re.search(r"enum token \{(.*?)\};", open(path).read(), re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return [t.strip() for t in body.split(",") if t.strip() and t.strip() != "TOKENCOUNT"]


def buildtables(g, report):
    """The parser tables, as the text of parsetables.inc."""
    TERMINALS = g.terminals
    nonterminals = g.nonterminals()
    terms = set(TERMINALS)
    START = g.start

    # Rule 0 is $accept: statement TOK_END.
    rules = [("$accept", [START, "TOK_END"])] + [(r.lhs, r.rhs) for r in g.rules]
    names = ["RULE_ACCEPT"] + ["RULE_" + r.name for r in g.rules]

    level = {}
    assoc = {}
    for i, (kind, toks) in enumerate(g.precedence):
        for t in toks:
            level[t] = i + 1
            assoc[t] = kind

    def ruleprec(i):
        if i == 0:
            return None
        explicit = g.rules[i - 1].prec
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

    if report:
        for c in resolved:
            sys.stderr.write("lalrgen: resolved " + c + "\n")
    for c in conflicts:
        sys.stderr.write("lalrgen: " + c + "\n")

    out = []
    w = out.append
    w("// parsetables.inc: LALR(1) tables of the expression grammar, made by\n")
    w("// tools/lalrgen.py from grammar.y; regenerate rather than edit.\n\n")
    w("const int PARSESTATES = %d;\n" % nstates)
    w("const int PARSETERMINALS = %d;  // TOKENCOUNT, then the error terminal\n"
      % len(TERMINALS))
    w("const int PARSENONTERMINALS = %d;\n" % len(nonterminals))
    w("const int ERRORTERMINAL = %d;\n" % TERMINALS.index("error"))
    w("const int ACCEPTACTION = %d;\n\n" % 32767)
    w("enum parserule {\n")
    for i, n in enumerate(names):
        w("  %s = %d,\n" % (n, i))
    w("};\n\n")
    w("enum nonterminal {\n")
    for i, n in enumerate(nonterminals):
        w("  NT_%s = %d,\n" % (n.upper(), i))
    w("};\n\n")
    w("// What a value on the stack holds, so that an abandoned parse can\n")
    w("// release it.\n")
    w("enum holding { %s };\n\n" % ", ".join(
        ["HOLD_NOTHING"] + [holdname(f) for f in g.destructors]))
    w("// Left side and length of each rule.\n")
    w("static const signed char rulelhs[] = {-1")
    for lhs, rhs in rules[1:]:
        w(", NT_%s" % lhs.upper())
    w("};\n")
    w("static const signed char rulelength[] = {%s};\n\n"
      % ", ".join(str(len(rhs)) for _, rhs in rules))
    w("// Per state and terminal: a positive number shifts to that state minus 1,\n")
    w("// a negative one reduces by that rule, 0 takes the default reduction or\n")
    w("// fails, ACCEPTACTION accepts.  Entries of the default rule are left 0.\n")
    w("static const short parseaction[PARSESTATES][PARSETERMINALS] = {\n")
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
        w("  {%s},\n" % ", ".join(cells))
    w("};\n\n")
    w("// The default reduction of each state, 0 for none.\n")
    w("static const signed char parsedefault[PARSESTATES] = {%s};\n\n"
      % ", ".join(str(d) for d in defaults))
    w("// 1 when a state must read a lookahead before acting.\n")
    needs = []
    for st in range(nstates):
        explicit = any(k in ("shift", "error", ACCEPT) or (k == "reduce" and a != defaults[st])
                       for k, a in actions[st].values())
        needs.append("1" if explicit or defaults[st] == 0 else "0")
    w("static const signed char parselookahead[PARSESTATES] = {%s};\n\n"
      % ", ".join(needs))
    w("// The state reached from each state on each nonterminal, -1 for none.\n")
    w("static const signed char parsegoto[PARSESTATES][PARSENONTERMINALS] = {\n")
    for st in range(nstates):
        w("  {%s},\n" % ", ".join(str(lalr_goto.get((st, n), -1)) for n in nonterminals))
    w("};\n")
    if conflicts or report:
        sys.stderr.write("lalrgen: %d states, %d conflicts reported\n" % (nstates, len(conflicts)))
    return "".join(out)


VALUE = re.compile(r"\$(\$|\d+)")


def symboltype(g, rule, n):
    sym = rule.rhs[n - 1] if n else rule.lhs
    if n > len(rule.rhs):
        raise GrammarError("line %d: $%d of a rule of %d symbols" % (rule.line, n, len(rule.rhs)))
    if sym not in g.types:
        raise GrammarError("line %d: $%s (%s) has no type" % (rule.line, n or "$", sym))
    return g.types[sym]


def tidy(code, indent):
    """An action's lines, reindented under indent."""
    lines = code.strip("\n").rstrip().split("\n")
    if len(lines) == 1:
        return [indent + l for l in statements(lines[0].strip())]
    lines = [l.rstrip() for l in lines]
    body = [l for l in lines if l.strip()]
    margin = min(len(l) - len(l.lstrip()) for l in body)
    return [indent + l[margin:] if l.strip() else "" for l in lines if l.strip() or l == ""]


def statements(line):
    """The statements of a one-line action."""
    out, depth, start = [], 0, 0
    for i, c in enumerate(line):
        depth += c == "("
        depth -= c == ")"
        if c == ";" and depth == 0:
            out.append(line[start:i + 1].strip())
            start = i + 1
    if line[start:].strip():
        out.append(line[start:].strip())
    return out


def holdname(field):
    return "HOLD_" + field.upper()


def buildactions(g):
    """The actions, as the text of parseactions.inc."""
    out = []
    w = out.append

    def holding(sym):
        f = g.types.get(sym)
        return holdname(f) if f in g.destructors else "HOLD_NOTHING"

    w("// parseactions.inc: the actions of the expression grammar and what its\n")
    w("// values hold, made by tools/lalrgen.py from grammar.y; regenerate rather\n")
    w("// than edit.  Included after struct stackentry.\n\n")
    w("// What each terminal's value holds.\n")
    w("static const holding tokenholding[PARSETERMINALS] = {%s};\n\n"
      % ", ".join(holding(t) for t in g.terminals))
    w("// What the value of each rule's left side holds.\n")
    w("static const holding ruleholding[] = {HOLD_NOTHING, %s};\n\n"
      % ", ".join(holding(r.lhs) for r in g.rules))
    w("// Releases what a value holds.\n")
    w("static void releaseheld(parsestate *state, holding held, tokenvalue &value) {\n")
    w("  switch (held) {\n")
    w("    case HOLD_NOTHING:\n")
    w("      break;\n")
    for f, code in g.destructors.items():
        w("    case %s:\n" % holdname(f))
        for l in tidy(code.replace("$$", "value." + f), "      "):
            w(l + "\n")
        w("      break;\n")
    w("  }\n")
    w("}\n\n")
    w("// Shared by the actions.\n")
    for l in g.include.strip("\n").split("\n"):
        w(l + "\n")
    w("\n")
    w("// An action fails with a code once it has released its right side;\n")
    w("// the error rule never runs, since a syntax error ends the parse first.\n")
    w("#define FAIL(code) return (code)\n")
    w("#define SYNTAXERROR() return ERR_SYNTAX\n\n")
    for r in g.rules:
        def value(m, r=r):
            n = 0 if m.group(1) == "$" else int(m.group(1))
            field = symboltype(g, r, n)
            if n == 0:
                return "out->" + field
            return "rhs[%d].value.%s" % (n - 1, field)
        body = VALUE.sub(value, r.action)
        params = "%s, %s, %s" % (
            "stackentry *rhs" if "rhs[" in body else "stackentry *",
            "tokenvalue *out" if "out->" in body else "tokenvalue *",
            "evalcontext &ctx" if re.search(r"\bctx\b", body) else "evalcontext &")
        w("// %s: %s\n" % (r.lhs, " ".join(r.rhs) + (" %prec " + r.prec if r.prec else "")))
        w("static int action_%s(%s) {\n" % (r.name.lower(), params))
        lines = tidy(body, "  ")
        for l in lines:
            w(l + "\n")
        # An action that ends failing needs no return of its own.
        if not re.match(r"  (FAIL\(.*\)|SYNTAXERROR\(\));$", lines[-1]):
            w("  return 0;\n")
        w("}\n\n")
    w("#undef FAIL\n")
    w("#undef SYNTAXERROR\n\n")
    w("// The action of each rule; the start rule has none, as accepting ends\n")
    w("// the parse.\n")
    w("static int (*const ruleaction[])(stackentry *, tokenvalue *, evalcontext &) = {\n")
    w("    nullptr,\n")
    for r in g.rules:
        w("    action_%s,\n" % r.name.lower())
    w("};\n")
    return "".join(out)


def bisonname(name):
    """The bison name of a terminal: T_ for TOK_, so that bison's token
    enumerators do not clash with enum token."""
    if name == "TOK_END":
        return "$end"
    if name.startswith("TOK_"):
        return "T_" + name[4:]
    return name


def buildbison(g):
    """The grammar as a bison grammar for tools/parsercheck: the same rules in
    the same order with the same actions.  The support code comes from
    tools/parsercheck/bisonsupport.h and bisonlexer.inc."""
    out = []
    w = out.append
    w("/* Made by tools/lalrgen.py --bison from src/expr/grammar.y. */\n\n")
    w("%define api.pure full\n")
    w("%define api.prefix {pc}\n")
    w("%define api.value.type {tokenvalue}\n")
    w("%parse-param {parsestate *state}\n")
    w("%lex-param {parsestate *state}\n\n")
    w("/* Before bison renames yylex, so that the name in expr/lexer.h stays. */\n")
    w("%code top {\n#include \"tools/parsercheck/bisonsupport.h\"\n}\n\n")
    w("%code {\n")
    w(g.include.strip("\n") + "\n")
    w("}\n\n")
    for t in g.terminals:
        if t in ("TOK_END", "error"):
            continue
        field = g.types.get(t)
        w("%%token %s%s\n" % ("<%s> " % field if field else "", bisonname(t)))
    w("\n")
    for kind, toks in g.precedence:
        w("%%%s %s\n" % (kind, " ".join(bisonname(t) for t in toks)))
    w("\n")
    fields = []
    for s in g.nonterminals():
        if s != g.start and s in g.types and g.types[s] not in fields:
            fields.append(g.types[s])
    for f in fields:
        w("%%type <%s> %s\n" % (f, " ".join(
            s for s in g.nonterminals() if s != g.start and g.types.get(s) == f)))
    w("\n")
    for f, code in g.destructors.items():
        w("%%destructor { %s } <%s>\n" % (code.strip(), f))
    w("\n%%start %s\n\n%%%%\n\n" % g.start)
    for lhs in g.nonterminals():
        w("%s:\n" % lhs)
        for i, r in enumerate(x for x in g.rules if x.lhs == lhs):
            body = r.action
            if lhs == g.start:
                body = body.replace("$$", "state->result")
            elif lhs in g.types and "$$" not in body:
                # bison wants every typed rule to set its value.
                body = "\n  $$ = {};\n" + body.strip("\n")
            if re.search(r"\bctx\b", body):
                body = "\n  evalcontext &ctx = *state->ctx;\n" + body.strip("\n")
            w("    %s %s%s /* %s */ {\n" % (
                "|" if i else " ", " ".join(bisonname(s) for s in r.rhs),
                " %prec " + bisonname(r.prec) if r.prec else "", r.name))
            for l in tidy(body, "      "):
                w(l + "\n")
            w("    }\n")
        w("  ;\n\n")
    w("%%\n\n")
    w("/* Quorvex's token kinds as this parser's. */\n")
    w("#define BISONTOKENKINDS %s\n" % ", ".join(
        "0" if t == "TOK_END" else bisonname(t) for t in g.terminals if t != "error"))
    w("#include \"tools/parsercheck/bisonlexer.inc\"\n")
    return "".join(out)


def main():
    args = sys.argv[1:]
    try:
        g = readgrammar()
        tokens = lexertokens()
        if tokens != g.terminals[:-1]:
            raise GrammarError("the terminals of grammar.y are not enum token of lexer.h "
                               "in its order:\n  grammar.y: %s\n  lexer.h:   %s"
                               % (" ".join(g.terminals[:-1]), " ".join(tokens)))
        if "--bison" in args:
            text = buildbison(g)
            with open(args[args.index("--bison") + 1], "w") as f:
                f.write(text)
            return 0
        made = {TABLES: buildtables(g, "--report" in args), ACTIONS: buildactions(g)}
    except GrammarError as e:
        sys.stderr.write("lalrgen: %s: %s\n" % (os.path.relpath(GRAMMAR, ROOT), e))
        return 2
    if "--check" in args:
        stale = [p for p, text in made.items()
                 if not os.path.exists(p) or open(p).read() != text]
        for p in stale:
            sys.stderr.write("lalrgen: %s is not what grammar.y makes: run tools/lalrgen.py\n"
                             % os.path.relpath(p, ROOT))
        return 1 if stale else 0
    for p, text in made.items():
        with open(p, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
