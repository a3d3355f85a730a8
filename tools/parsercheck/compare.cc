// compare.cc: runs Quorvex's table-driven parser and the bison-built parser
// of the same grammar on many generated expressions and reports every
// difference in code, error position, message, value and printed text.
// Optionally writes a golden table of agreeing results for the unit tests.
//
//   compare [-n COUNT] [-s SEED] [-u UNITSFILE] [-g GOLDENFILE] [-r ROWS]
//           [-m MAXREPORTS] [-v] [-a] [-c HELD] [-e TEXT]...
//
// -a compares against the bison parser built without default reductions
// instead; it must find differences, which shows that the comparison sees
// when tokens are read and when actions run.
//
// -e runs only the given texts (C escapes \t \n \\ allowed, and a
// repetition R{N,TEXT} for N copies of TEXT) under every setting and shows
// both results; -c keeps HELD parser-held values alive around each of them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "database/reader.h"
#include "expr/lexer.h"
#include "core/settings.h"
#include "expr/grammar.h"
#include "output/numformat.h"
#include "tools/parsercheck/checkparser.h"

// ---------------------------------------------------------------------------
// Bookkeeping shared with the bison parsers.

static database tables;
// Both parsers run in this one context: apply writes the settings here, the bison parsers reach it
// through checkcontext, and the count of live values is common to them.
static evalcontext context{tables, lexersettings{}};
static settingsrecord settings;

evalcontext &checkcontext() {
  return context;
}

// runparse sets these counters to zero before each parse and copies what it needs into the outcome
// afterwards.
static int tokensread;
static int actionfailures;
static int failureswithlookahead;

void noteread(int) {
  tokensread++;
}

void noteactionfailure(bool withlookahead) {
  actionfailures++;
  if (withlookahead)
    failureswithlookahead++;
}

// With 3 values held elsewhere, getnewunit succeeds MAXLIVEVALUES - 3 times and the subtraction
// gives 3. All values taken go back before the return, since otherwise the next parse would start
// at the limit.
int livevaluecount() {
  std::vector<unitvalue *> taken;
  while (unitvalue *u = getnewunit(context))
    taken.push_back(u);
  for (unitvalue *u : taken)
    releasenewunit(context, u);
  return MAXLIVEVALUES - static_cast<int>(taken.size());
}

// ---------------------------------------------------------------------------
// One parse and everything it shows.

typedef int (*parsefunction)(unitvalue *, const char *, const char **, int *);

struct outcome {
  int code = 0;
  int errpos = -1;  // only set on failure
  std::string message;
  std::string value;  // the reduced value's text, or "reduction error N"
  std::string out;    // what the parse printed on standard output
  std::string err;    // and on standard error
  int reads = 0;      // tokens read (bison parsers only)
  int lookaheadfailure = 0;  // an action failed with a lookahead held

  // reads and lookaheadfailure stay out of the comparison, because only the bison parsers fill
  // them and equal parses would then look different.
  bool operator==(const outcome &o) const {
    return code == o.code && errpos == o.errpos && message == o.message &&
           value == o.value && out == o.out && err == o.err;
  }
};

// Runs fn with standard output and standard error going to memory.
template <typename F>
static void captured(F fn, std::string *out, std::string *err) {
  char *outtext = nullptr, *errtext = nullptr;
  size_t outsize = 0, errsize = 0;
  FILE *savedout = stdout, *savederr = stderr;
  fflush(stdout);
  fflush(stderr);
  stdout = open_memstream(&outtext, &outsize);
  stderr = open_memstream(&errtext, &errsize);
  fn();
  // Closing completes a memory stream and sets its final text and size, so both are copied only
  // after this. The buffers then belong to this function, which frees them.
  fclose(stdout);
  fclose(stderr);
  stdout = savedout;
  stderr = savederr;
  out->assign(outtext, outsize);
  err->assign(errtext, errsize);
  free(outtext);
  free(errtext);
}

// Parser-held values kept alive around each parse, as an enclosing parse
// would hold them, so that the limit of live values is met early.
static int crowd;

static outcome runparse(parsefunction fn, const std::string &text) {
  std::vector<unitvalue *> held;
  // getnewunit gives null at the limit, so fewer than crowd values may be held; only those
  // received are kept for release.
  for (int i = 0; i < crowd; i++)
    if (unitvalue *v = getnewunit(context))
      held.push_back(v);
  outcome r;
  unitvalue u;
  const char *message = nullptr;
  int pos = -1;
  tokensread = 0;
  actionfailures = 0;
  failureswithlookahead = 0;
  captured([&] { r.code = fn(&u, text.c_str(), &message, &pos); }, &r.out, &r.err);
  r.reads = tokensread;
  r.lookaheadfailure = failureswithlookahead;
  if (message)
    r.message = message;
  // The position is copied on failure only. After a success errpos stays -1 in both outcomes, so
  // whatever a parser left in pos cannot count as a difference.
  if (r.code) {
    r.errpos = pos;
  } else {
    std::string ignored;
    int err = 0;
    // The value is reduced before it is printed, so two parsers that build the same quantity in
    // different unreduced forms still agree. A failed reduction becomes text too, and both parsers
    // must then fail with the same number.
    captured([&] { err = normalizeunit(context, &u); }, &ignored, &r.err);
    if (err) {
      r.value = "reduction error " + std::to_string(err);
    } else {
      // Values are compared as text in the default number format, so a difference smaller than the
      // printed digits does not show.
      r.value = buildunitstr(&u, settings.number.format);
    }
  }
  // The held values are given back last, so the crowding lasts through the reduction as well as
  // the parse.
  releaseunit(&u);
  for (unitvalue *v : held)
    releasenewunit(context, v);
  return r;
}

// Keeps a text on one line and in one tab-separated column of the golden file. The backslash is
// doubled so that a typed backslash and t stay distinct from a real tab.
static std::string escaped(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

static std::string describe(const outcome &r) {
  std::string s = "code " + std::to_string(r.code);
  if (r.code)
    s += " errpos " + std::to_string(r.errpos) + " \"" + r.message + "\"";
  else
    s += " value \"" + r.value + "\"";
  if (!r.out.empty())
    s += " stdout \"" + escaped(r.out) + "\"";
  if (!r.err.empty())
    s += " stderr \"" + escaped(r.err) + "\"";
  return s;
}

// ---------------------------------------------------------------------------
// Expression generators.  Each text is kept as its pieces so that a
// difference can be shrunk piece by piece.

typedef std::vector<std::string> pieces;

// All choices draw from this one generator, so a run is repeated by giving the same seed and
// options. A draw added anywhere changes the texts that follow it.
static std::mt19937_64 rng;

// Gives 0 to n - 1. n must be above zero, as a remainder by zero is undefined, so callers check
// for an empty list first.
static int below(int n) {
  return static_cast<int>(rng() % static_cast<unsigned>(n));
}

// chance(25) holds for draws 0 to 24 of 100; chance(0) never holds and chance(100) always does.
static bool chance(int percent) {
  return below(100) < percent;
}

// The length comes from the array's type, so a list can grow without another edit. An entry listed
// twice is drawn twice as often.
template <size_t N>
static const char *pick(const char *const (&list)[N]) {
  return list[below(N)];
}

static const char *const NUMBERS[] = {"1", "2", "3", "0", "10", "0.5", ".5", "2.",
                                      "1e3", "1e-3", "2.5e1", "7", "100", "4", "1E2"};
// These have a second decimal point or an exponent outside the range of a double, as in 1e999 and
// 1e-999.
static const char *const BADNUMBERS[] = {"1.2.3", "1..5", "2.5.", "1e999", "1e-999",
                                         "5e400", "3e-400", "0.1.", "12.3.4"};
static const char *const UNITS[] = {
    "pgm", "pgs", "pgkg", "radian", "pgcm", "pgft", "pghz", "pgnewton", "pgdeg", "pgfive",
    "pgbroken", "pgmissing", "pgm3", "pgs2", "pgkilopgm", "pgmillipgs", "pgms", "pgm_2",
    "pgm1", "pgm10", "zorp", "_", "_2", "_7", "_1", "_10", "pgft3"};
static const char *const BADUNITS[] = {"pgm22", "pgm1.5", "pgs33", "pgm0.2", "pgkg12"};
static const char *const BUILTINS[] = {"sin", "cos", "ln", "log", "exp", "factorial",
                                       "asin", "round", "tanh", "acosh", "Gamma"};
static const char *const LOGS[] = {"log2", "log10", "log16", "log3"};
static const char *const FUNCTIONS[] = {"pgf", "pgg", "pgsq", "pgloop"};
static const char *const OPERATORS[] = {"+", "-", "*", "/", "|", "^", "**", "(", ")",
                                        ",", "~", "per"};
static const char *const JUNK[] = {
    ";", "\t", "\n", ".", ".x", "pgm.", "pgm_", "pgm,", "#", "@", "log1", "log0", "__",
    "1e", "0x10", "1e+", "\xc3\xa9", "sqrt", "cuberoot", "x", "pgm_x", "_pgm", ";;",
    "'", "1.", "-", "*", "()", "(,)", "2x"};

// A selection from UNITS that leaves out names such as pgbroken, pgmissing and zorp.
static const char *const CLEANUNITS[] = {"pgm", "pgs", "pgkg", "pgcm", "pgft", "radian",
                                         "pgdeg", "pgfive", "_", "pgm3", "pgs2", "pghz"};

// Well-formed leaves and calls only, so that most such texts have a value.
static bool cleanmode;

static std::string leaf() {
  // A clean leaf is a number in 65 of 100 draws and otherwise a clean unit. The other modes give
  // 40 numbers, 52 units, 5 bad numbers and 3 bad units.
  if (cleanmode)
    return chance(65) ? pick(NUMBERS) : pick(CLEANUNITS);
  int k = below(100);
  if (k < 40)
    return pick(NUMBERS);
  if (k < 92)
    return pick(UNITS);
  if (k < 97)
    return pick(BADNUMBERS);
  return pick(BADUNITS);
}

static void genexpr(pieces &p, int depth);

static void genargs(pieces &p, int depth) {
  p.push_back("(");
  int n = 1;
  // Of 100 draws, 15 give two arguments, 3 give three and one gives 19 to 22; the rest give one.
  // Clean mode adds 20, so even a draw of 0 lies past the last bound of 19 and the call keeps a
  // single argument.
  int k = below(100);
  if (cleanmode)
    k += 20;
  if (k < 15)
    n = 2;
  else if (k < 18)
    n = 3;
  else if (k < 19)
    n = 19 + below(4);
  for (int i = 0; i < n; i++) {
    if (i)
      p.push_back(",");
    genexpr(p, depth - 1);
  }
  p.push_back(")");
}

// Each further part comes with a chance of one in four, giving texts such as 1|2|3, with no fixed
// limit on the length.
static void gennumber(pieces &p) {
  p.push_back(pick(NUMBERS));
  while (chance(25)) {
    p.push_back("|");
    p.push_back(pick(NUMBERS));
  }
}

static void genterm(pieces &p, int depth) {
  // Every recursive call passes a smaller depth, so generation ends here. The test includes
  // negative depths because an exponent is generated with depth - 2, which is -1 when depth is 1.
  if (depth <= 0) {
    p.push_back(leaf());
    return;
  }
  int k = below(100);
  if (k < 22) {
    p.push_back(leaf());
  } else if (k < 30) {
    gennumber(p);
  } else if (k < 42) {
    genterm(p, depth - 1);
    p.push_back(chance(80) ? "^" : "**");
    if (chance(20))
      p.push_back("-");
    genterm(p, depth - 2);
  } else if (k < 48) {
    // A '-' inside a term stands unbracketed beside powers and juxtaposed values, where the minus
    // setting can change how it groups.
    genterm(p, depth - 1);
    p.push_back("-");
    genterm(p, depth - 1);
  } else if (k < 64) {
    // Two terms with no operator between them: juxtaposition, which join later writes with or
    // without a space.
    genterm(p, depth - 1);
    genterm(p, depth - 1);
  } else if (k < 72) {
    genargs(p, depth);
  } else if (k < 76) {
    p.push_back(chance(50) ? "sqrt" : "cuberoot");
    genargs(p, depth);
  } else if (k < 83) {
    p.push_back(pick(BUILTINS));
    genargs(p, depth);
  } else if (k < 86) {
    p.push_back(pick(LOGS));
    genargs(p, depth);
  } else if (k < 93) {
    if (chance(25))
      p.push_back("~");
    p.push_back(pick(FUNCTIONS));
    // This call completes the last branch common to both modes. The remaining 7 draws of 100 give
    // a plain leaf in clean mode, and otherwise a '~' before a unit or a bad leaf.
    genargs(p, depth);
  } else if (cleanmode) {
    p.push_back(leaf());
  } else if (k < 95) {
    p.push_back("~");
    p.push_back(pick(UNITS));
  } else {
    p.push_back(chance(50) ? pick(BADNUMBERS) : pick(BADUNITS));
  }
}

static void genexpr(pieces &p, int depth) {
  if (depth <= 0) {
    genterm(p, 0);
    return;
  }
  int k = below(100);
  // Of 100 draws, 45 give a term, 10 a leading minus and 45 a binary operator. Both operands get
  // depth - 1, so depth bounds the nesting and the length grows at most by doubling per level
  // here.
  if (k < 45) {
    genterm(p, depth);
  } else if (k < 55) {
    p.push_back("-");
    genterm(p, depth - 1);
  } else {
    genexpr(p, depth - 1);
    // The four signs are listed twice and per once, so each sign is drawn in 2 of 9 cases and per
    // in 1 of 9.
    static const char *const ops[] = {"+", "-", "*", "/", "per", "+", "-", "*", "/"};
    p.push_back(pick(ops));
    genexpr(p, depth - 1);
  }
}

// Makes a text that begins with a division and has no left operand, such as / pgm / pgs. Recursion
// sets two such lists side by side.
static void genreciprocals(pieces &p, int depth) {
  if (depth > 0 && chance(30)) {
    genreciprocals(p, depth - 1);
    genreciprocals(p, depth - 1);
    return;
  }
  p.push_back(chance(80) ? "/" : "per");
  genterm(p, depth - 1);
}

static pieces genstatement() {
  pieces p;
  // Three texts in a hundred are empty, so the parsers are also compared on no input at all.
  if (chance(3))
    return p;
  int depth = 1 + below(5);
  if (chance(12))
    genreciprocals(p, depth);
  else
    genexpr(p, depth);
  return p;
}

// Draws from every list without regard to cleanmode, so its result may be out of place anywhere;
// genmutated, genlong and gendeep use it to break texts that began well formed.
static std::string anypiece() {
  int k = below(100);
  if (k < 15)
    return pick(NUMBERS);
  if (k < 35)
    return pick(UNITS);
  if (k < 42)
    return pick(BADNUMBERS);
  if (k < 46)
    return pick(BADUNITS);
  if (k < 52)
    return pick(BUILTINS);
  if (k < 55)
    return pick(LOGS);
  if (k < 60)
    return pick(FUNCTIONS);
  if (k < 85)
    return pick(OPERATORS);
  return pick(JUNK);
}

static pieces genjunk() {
  pieces p;
  int n = 1 + below(14);
  for (int i = 0; i < n; i++)
    p.push_back(anypiece());
  return p;
}

static pieces genmutated() {
  pieces p = genstatement();
  int edits = 1 + below(3);
  // The edits are delete, insert, replace, duplicate and swap with the next piece. On an empty
  // list only the insert acts, as the other cases fall through to the swap test, which needs two
  // pieces. A swap chosen at the last piece changes nothing, so fewer edits than drawn may take
  // effect.
  for (int e = 0; e < edits; e++) {
    int k = below(5);
    int at = p.empty() ? 0 : below(static_cast<int>(p.size()));
    if (k == 0 && !p.empty())
      p.erase(p.begin() + at);
    else if (k == 1)
      p.insert(p.begin() + (p.empty() ? 0 : below(static_cast<int>(p.size()) + 1)), anypiece());
    else if (k == 2 && !p.empty())
      p[at] = anypiece();
    else if (k == 3 && !p.empty())
      p.insert(p.begin() + at, p[at]);
    else if (p.size() >= 2 && at + 1 < static_cast<int>(p.size()))
      std::swap(p[at], p[at + 1]);
  }
  return p;
}

// Chains of juxtaposed values around the limit of 100 live values.
static pieces genlong() {
  pieces p;
  // Gives 85 to 114 values, so that chains fall on both sides of the limit.
  int n = 85 + below(30);
  for (int i = 0; i < n; i++) {
    if (i && chance(4))
      p.push_back(chance(50) ? "-" : "*");
    p.push_back(chance(60) ? pick(UNITS) : pick(NUMBERS));
  }
  if (chance(30))
    p.push_back(anypiece());
  return p;
}

// Nesting around the stack limit of 10000 entries.
static pieces gendeep() {
  pieces p;
  int k = below(4);
  // Each count is scaled by the tokens one opening adds: 9990 to 10003 times one, 4990 to 5003
  // times two for 2^, and 3300 to 3339 times three for (-(, which is 9900 to 10017. The case of
  // 190 to 209 brackets stays far below the limit.
  int n = k == 0 ? 9990 + below(14) : k == 1 ? 4990 + below(14) : k == 2 ? 190 + below(20) : 3300 + below(40);
  const char *open = k == 1 ? "2^" : k == 3 ? "(-(" : "(";
  const char *close = k == 3 ? "))" : ")";
  for (int i = 0; i < n; i++)
    p.push_back(open);
  p.push_back(chance(50) ? "1" : "pgm");
  // The 2^ chain opens no bracket, so it has nothing to close.
  if (k != 1)
    for (int i = 0; i < n; i++)
      p.push_back(close);
  if (chance(30))
    p.push_back(anypiece());
  return p;
}

// The separators between pieces: usually a space, sometimes none (names
// then run together), sometimes more.
static std::string join(const pieces &p, const std::vector<int> &seps) {
  std::string s;
  // seps[i] is the gap before piece i, so seps[0] is not used. seps needs an entry for every
  // piece, which is why shrink erases the same index from both lists.
  for (size_t i = 0; i < p.size(); i++) {
    if (i)
      s += seps[i] == 0 ? "" : seps[i] == 1 ? " " : "  ";
    s += p[i];
  }
  return s;
}

static std::vector<int> genseps(size_t n, bool tight) {
  std::vector<int> seps(n);
  for (size_t i = 0; i < n; i++) {
    int k = below(100);
    // 0 is no gap, 1 a space and 2 two spaces. Tight texts have no gap in 60 of 100 cases; others
    // have one space in 75, none in 17 and two in 8.
    seps[i] = tight ? (k < 60 ? 0 : 1) : (k < 75 ? 1 : k < 92 ? 0 : 2);
  }
  return seps;
}

// ---------------------------------------------------------------------------
// The comparison.

struct setting {
  int minus, oldstar, lastset;
};

// The settings stay in the shared context until the next call, so a later runparse still runs
// under them.
static void apply(const setting &s) {
  context.lex.minus = s.minus;
  context.lex.oldstar = s.oldstar;
  context.lastset = s.lastset;
}

// The parser Quorvex's is compared with.
static parsefunction reference = bisonparseexpression;

// Quorvex's parser under the current settings, as the bison parsers read them.
static int quorvexparse(unitvalue *out, const char *text, const char **errmsg, int *errpos) {
  // Supplies the context, so that parseexpression fits parsefunction and runparse can call either
  // parser in the same way.
  return parseexpression(context, out, text, errmsg, errpos);
}

static bool differ(const std::string &text, const setting &s, outcome *mine, outcome *theirs) {
  // Both parses run under the same settings and the same crowd. Both outcomes are filled in even
  // when they agree, since main uses them for its counts and golden rows.
  apply(s);
  *mine = runparse(quorvexparse, text);
  *theirs = runparse(reference, text);
  return !(*mine == *theirs);
}

// How two results differ, as one line.
static std::string classof(const outcome &mine, const outcome &theirs) {
  // The first difference in this order names the class, so a text that differs in both code and
  // value is filed under its code.
  if (mine.code != theirs.code)
    return "code " + std::to_string(mine.code) + " vs bison " + std::to_string(theirs.code);
  if (mine.errpos != theirs.errpos)
    return "errpos (code " + std::to_string(mine.code) + ")";
  if (mine.value != theirs.value)
    return "value";
  if (mine.out != theirs.out)
    return "stdout";
  if (mine.message != theirs.message)
    return "message";
  // What remains is standard error. Equal outcomes also end here, which happens when main marks a
  // text as bad because both parsers printed there.
  return "stderr";
}

// Removes pieces, then characters, while the same kind of difference
// remains.
static std::string shrink(pieces p, std::vector<int> seps, const setting &s,
                          const std::string &cls) {
  outcome a, b;
  // A shorter text is accepted only if it shows the same class, so that shrinking does not drift
  // from one kind of difference to another.
  auto same = [&](const std::string &text) {
    return differ(text, s, &a, &b) && classof(a, b) == cls;
  };
  bool progress = true;
  while (progress) {
    progress = false;
    // After each removal the scan starts again from the first piece, because a piece that was
    // needed before may now be removable. Every success shortens the list, so the loop ends.
    for (size_t i = 0; i < p.size(); i++) {
      pieces q = p;
      std::vector<int> t = seps;
      q.erase(q.begin() + i);
      t.erase(t.begin() + i);
      if (same(join(q, t))) {
        p = q;
        seps = t;
        progress = true;
        break;
      }
    }
  }
  std::string text = join(p, seps);
  // Each pass over the characters may cost two parses for every one of them, so long texts stop at
  // the piece level.
  if (text.size() > 200)
    return text;
  progress = true;
  while (progress) {
    progress = false;
    for (size_t i = 0; i < text.size(); i++) {
      // Leaves out character i: from pgm it tries gm, pm and pg in turn.
      std::string shorter = text.substr(0, i) + text.substr(i + 1);
      if (same(shorter)) {
        text = shorter;
        progress = true;
        break;
      }
    }
  }
  return text;
}

// What makes a golden row interesting: where it came from, what it gave,
// and how a parser that reads a lookahead before every reduction differs.
static std::string rowkind(const char *family, const std::string &text, const outcome &r,
                           const outcome &variant, const setting &s) {
  std::string k = family;
  // A kind reads like junk/c1/atend/m0o1. The selection in main searches for "/c1/" with both
  // slashes, so that code 10 does not match; the settings appended last ensure that a slash
  // follows the code.
  k += "/c" + std::to_string(r.code);
  if (r.code)
    k += r.errpos == static_cast<int>(text.size()) ? "/atend" : "/inside";
  if (!r.out.empty())
    k += "/printed";
  if (r.lookaheadfailure)
    k += "/lookaheadheld";
  if (variant.code != r.code)
    k += "/variantcode" + std::to_string(variant.code);
  else if (variant.errpos != r.errpos)
    k += "/variantpos";
  // The settings are part of the kind, so each combination of minus and oldstar gets its own
  // candidates.
  k += "/m" + std::to_string(s.minus) + "o" + std::to_string(s.oldstar);
  return k;
}

// The text of a -e argument: C escapes and R{N,TEXT} repetitions.
static std::string expand(const char *arg) {
  std::string out;
  for (const char *p = arg; *p; p++) {
    // R{3,ab} becomes ababab. The text ends at the first '}' and is copied as it stands, without
    // reading escapes in it. If the comma or the brace is missing, the R is taken as an ordinary
    // character.
    if (p[0] == 'R' && p[1] == '{') {
      char *end;
      long n = strtol(p + 2, &end, 10);
      if (*end == ',') {
        const char *close = strchr(end + 1, '}');
        if (close) {
          std::string unit(static_cast<const char *>(end) + 1, close);
          for (long i = 0; i < n; i++)
            out += unit;
          // p is left on the closing brace and the loop's own step moves past it.
          p = close;
          continue;
        }
      }
    }
    if (*p == '\\' && p[1]) {
      p++;
      out += *p == 't' ? '\t' : *p == 'n' ? '\n' : *p;
      continue;
    }
    out += *p;
  }
  return out;
}

struct goldenrow {
  std::string text;
  setting s;
  outcome r;
  outcome variant;  // of the parser without default reductions
};

// Returns 0 when the parsers agree, 1 when they differ or the count of live values has changed,
// and 2 for bad usage or a file that cannot be used.
int main(int argc, char **argv) {
  long count = 200000;
  unsigned long seed = 1;
  const char *unitsfile = "tools/parsercheck/check.units";
  const char *goldenfile = nullptr;
  int goldenrows = 3000;
  int maxreports = 20;
  bool verbose = false;
  std::vector<std::string> given;
  int opt;
  int givencrowd = 0;
  while ((opt = getopt(argc, argv, "n:s:u:g:r:m:vae:c:")) != -1) {
    switch (opt) {
      case 'n': count = atol(optarg); break;
      case 's': seed = strtoul(optarg, nullptr, 10); break;
      case 'u': unitsfile = optarg; break;
      case 'g': goldenfile = optarg; break;
      case 'r': goldenrows = atoi(optarg); break;
      case 'm': maxreports = atoi(optarg); break;
      case 'v': verbose = true; break;
      case 'a': reference = variantparseexpression; break;
      case 'c': givencrowd = atoi(optarg); break;
      case 'e': given.push_back(expand(optarg)); break;
      default:
        fprintf(stderr, "usage: %s [-n COUNT] [-s SEED] [-u UNITSFILE] [-g GOLDEN] [-r ROWS] "
                        "[-m MAXREPORTS] [-v] [-a] [-c HELD] [-e TEXT]...\n", argv[0]);
        return 2;
    }
  }
  rng.seed(seed);

  setdefaults(settings);
  setnumformat(settings.number);
  if (readunits(tables, unitsfile, stderr, nullptr, nullptr, nullptr) != 0) {
    fprintf(stderr, "compare: cannot read %s\n", unitsfile);
    return 2;
  }
  // The previous result that '_' stands for when lastresultset is 1.
  resetunit(&context.last);
  // This needs the units file read first, as the expression uses its pgm and pgs.
  if (parseexpression(context, &context.last, "3 pgm/pgs", nullptr, nullptr) ||
      normalizeunit(context, &context.last)) {
    fprintf(stderr, "compare: cannot build the previous result\n");
    return 2;
  }

  if (!given.empty()) {
    crowd = givencrowd;
    int bad = 0;
    for (const std::string &text : given) {
      std::string shown = text.size() > 200 ? escaped(text.substr(0, 100)) + "... (" +
                                                  std::to_string(text.size()) + " bytes)"
                                            : escaped(text);
      printf("\"%s\"\n", shown.c_str());
      for (int combo = 0; combo < 8; combo++) {
        // The three low bits of combo are the three settings: combo 5, binary 101, gives minus 1,
        // oldstar 0 and lastset 1.
        setting s{combo & 1, (combo >> 1) & 1, (combo >> 2) & 1};
        outcome mine, theirs;
        bool d = differ(text, s, &mine, &theirs);
        bad += d;
        printf("  minus %d oldstar %d lastresultset %d%s\n    quorvex: %s\n    bison:   %s\n",
               s.minus, s.oldstar, s.lastset, d ? "  DIFFERENT" : "", describe(mine).c_str(),
               describe(theirs).c_str());
      }
    }
    return bad ? 1 : 0;
  }

  // The count at the end is compared with this one, so values lost over the whole run show even if
  // no single parse differed.
  int startlive = livevaluecount();
  long parses = 0, differences = 0, texts = 0;
  std::map<std::string, long> classes;
  std::map<std::string, std::string> classexample;
  std::map<std::string, long> families;
  std::map<int, long> codes;
  long variantdiffers = 0, lookaheadheld = 0;
  int reported = 0;
  // Golden candidates: a few per kind, chosen by reservoir sampling.
  std::map<std::string, std::vector<goldenrow>> candidates;
  std::map<std::string, long> seen;
  const size_t perkind = 40;

  for (long n = 0; n < count; n++) {
    const char *family;
    pieces p;
    // Of 1000 draws, 300 go to walk, 150 to clean, 250 to mutated, 240 to junk, 50 to long and 10
    // to deep, whose texts are by far the largest.
    int k = below(1000);
    bool tight = false;
    if (k < 300) {
      family = "walk";
      p = genstatement();
    } else if (k < 450) {
      family = "clean";
      // The flag is global to the generators, so it is cleared at once and the other families keep
      // their full mix.
      cleanmode = true;
      p = genstatement();
      cleanmode = false;
    } else if (k < 700) {
      family = "mutated";
      p = genmutated();
    } else if (k < 940) {
      family = "junk";
      p = genjunk();
      tight = chance(30);
    } else if (k < 990) {
      family = "long";
      p = genlong();
    } else {
      family = "deep";
      p = gendeep();
      tight = true;
    }
    std::vector<int> seps = genseps(p.size(), tight);
    std::string text = join(p, seps);
    // Now and then as if nested in parses that hold most of the values.
    crowd = strcmp(family, "deep") && chance(4) ? 85 + below(16) : 0;
    texts++;
    families[family]++;
    std::vector<goldenrow> agreed;  // with lastresultset 1
    for (int combo = 0; combo < 8; combo++) {
      setting s{combo & 1, (combo >> 1) & 1, (combo >> 2) & 1};
      outcome mine, theirs;
      bool bad = differ(text, s, &mine, &theirs);
      parses++;
      codes[theirs.code]++;
      if (theirs.lookaheadfailure)
        lookaheadheld++;
      if (!mine.err.empty() && !bad) {
        // Both printed to standard error: a leak report, never expected.
        bad = true;
      }
      if (bad) {
        differences++;
        std::string cls = classof(mine, theirs);
        cls = std::string(family) + (crowd ? " crowded" : "") + ": " + cls;
        // Only the first text of a class is shrunk, because shrinking repeats the two parses many
        // times. Later ones only raise the count.
        if (classes[cls]++ == 0) {
          std::string small = p.size() > 400 ? text : shrink(p, seps, s, classof(mine, theirs));
          outcome a, b;
          // Parses the shortened text again, so that the example shows its own results and not
          // those of the longer text.
          differ(small, s, &a, &b);
          char head[200];
          snprintf(head, sizeof head, "minus %d oldstar %d lastresultset %d, %d values held",
                   s.minus, s.oldstar, s.lastset, crowd);
          std::string shown = small.size() > 240
                                  ? escaped(small.substr(0, 120)) + " ... (" +
                                        std::to_string(small.size()) + " bytes) ... " +
                                        escaped(small.substr(small.size() - 60))
                                  : escaped(small);
          classexample[cls] = "\"" + shown + "\" (" + head + ")\n      quorvex: " +
                              describe(a) + "\n      bison:   " + describe(b);
        }
        // maxreports limits only these printed lines; counting and classing go on.
        if (reported < maxreports) {
          reported++;
          std::string shown = text.size() > 240 ? escaped(text.substr(0, 200)) + "..." : escaped(text);
          printf("DIFFERENCE [%s] \"%s\" minus %d oldstar %d lastresultset %d held %d\n"
                 "  quorvex: %s\n  bison:   %s\n",
                 family, shown.c_str(), s.minus, s.oldstar, s.lastset, crowd, describe(mine).c_str(),
                 describe(theirs).c_str());
        }
        // A text the parsers disagree on under these settings gives no golden row for them.
        continue;
      }
      // Golden rows have no column for lastset, so only results with it set to 1 are kept, at most
      // four for a text.
      if (s.lastset != 1)
        continue;
      // The settings from differ are still in force here.
      outcome variant = runparse(variantparseexpression, text);
      if (!(variant == theirs))
        variantdiffers++;
      // The reference's outcome is stored, since it alone carries lookaheadfailure, which rowkind
      // and the final count read.
      agreed.push_back(goldenrow{text, s, theirs, variant});
    }
    // Crowded results depend on the number of values held, which a golden row does not record, so
    // they are left out.
    if (goldenfile && text.size() <= 700 && !crowd) {
      // Rows whose result depends on minus and oldstar are worth more.
      bool matters = false;
      // With no agreed rows the loop does not run, so agreed[0] is not touched.
      for (const goldenrow &g : agreed)
        matters |= !(g.r == agreed[0].r);
      for (const goldenrow &g : agreed) {
        // An empty text has no '-' or '*' for the settings to act on, so one row, with both at 0,
        // is enough.
        if (text.empty() && g.s.minus + g.s.oldstar)
          continue;
        std::string kind = rowkind(family, text, g.r, g.variant, g.s);
        if (matters)
          kind += "/settingsmatter";
        std::vector<goldenrow> &list = candidates[kind];
        // m counts this row too. The first 40 of a kind are kept, and after that row m replaces a
        // random one with chance 40/m: one in two at m = 80. The cap of 2^30 keeps the cast to int
        // in range.
        long m = ++seen[kind];
        if (list.size() < perkind)
          list.push_back(g);
        else if (below(static_cast<int>(std::min(m, 1L << 30))) < static_cast<int>(perkind))
          list[below(perkind)] = g;
      }
    }
    if (verbose && (n + 1) % 10000 == 0)
      fprintf(stderr, "compare: %ld texts, %ld parses, %ld differences\n", n + 1, parses,
              differences);
  }

  int endlive = livevaluecount();
  printf("compare: %ld texts, %ld parses under 8 settings each, %ld differences\n", texts, parses,
         differences);
  printf("compare: texts by family:");
  for (auto &f : families)
    printf(" %s %ld", f.first.c_str(), f.second);
  printf("\ncompare: results by code:");
  for (auto &c : codes)
    printf(" %d:%ld", c.first, c.second);
  printf("\ncompare: %ld parses failed in an action with a lookahead held (a default or\n"
         "         explicit reduction before the error); %ld parses with lastresultset 1\n"
         "         differ under a parser without default reductions\n",
         lookaheadheld, variantdiffers);
  printf("compare: live parser values %d before, %d after\n", startlive, endlive);
  for (auto &c : classes)
    printf("CLASS %s: %ld\n  e.g. %s\n", c.first.c_str(), c.second, classexample[c.first].c_str());

  if (goldenfile) {
    // A third of the rows with a value, a sixth with syntax errors, the rest
    // with other failures; within each share, round-robin over the kinds in
    // a stable order.
    std::vector<goldenrow> rows;
    std::set<std::string> taken;
    const char *const shares[] = {"/c0/", "/c1/", nullptr};
    // The limits are running totals: 3000 rows give 1000, 1500 and 3000. A share that falls short
    // leaves its room to the next.
    const size_t limits[] = {static_cast<size_t>(goldenrows) / 3,
                             static_cast<size_t>(goldenrows) / 2,
                             static_cast<size_t>(goldenrows)};
    for (int share = 0; share < 3; share++) {
      auto inshare = [&](const std::string &kind) {
        if (shares[share])
          return kind.find(shares[share]) != std::string::npos;
        return kind.find("/c0/") == std::string::npos && kind.find("/c1/") == std::string::npos;
      };
      bool added = true;
      // Round r takes candidate r of every kind in the share, so rare kinds get in before common
      // ones fill it. It ends at the limit or when no kind has a candidate left.
      for (size_t round = 0; added && rows.size() < limits[share]; round++) {
        added = false;
        for (auto &c : candidates) {
          if (!inshare(c.first) || round >= c.second.size() || rows.size() >= limits[share])
            continue;
          // Set before the duplicate check, so a round of nothing but duplicates does not end the
          // search.
          added = true;
          const goldenrow &g = c.second[round];
          // The settings are not in the key, so a text with the same result under several settings
          // is written once.
          std::string key = g.text + "\t" + std::to_string(g.r.code) + "\t" +
                            std::to_string(g.r.errpos) + "\t" + g.r.value + "\t" + g.r.out;
          if (taken.insert(key).second)
            rows.push_back(g);
        }
      }
    }
    FILE *f = fopen(goldenfile, "w");
    if (!f) {
      perror(goldenfile);
      return 2;
    }
    // The columns are text, minus, oldstar, code, error position, value and printed output, with
    // -1 as the position of a success.
    for (const goldenrow &g : rows)
      fprintf(f, "%s\t%d\t%d\t%d\t%d\t%s\t%s\n", escaped(g.text).c_str(), g.s.minus, g.s.oldstar,
              g.r.code, g.r.code ? g.r.errpos : -1, escaped(g.r.value).c_str(),
              escaped(g.r.out).c_str());
    fclose(f);
    long variantrows = 0, heldrows = 0;
    for (const goldenrow &g : rows) {
      variantrows += !(g.variant == g.r);
      heldrows += g.r.lookaheadfailure;
    }
    printf("compare: wrote %zu golden rows from %zu kinds to %s; in %ld of them a parser\n"
           "         without default reductions differs, in %ld an action fails with a\n"
           "         lookahead held\n",
           rows.size(), candidates.size(), goldenfile, variantrows, heldrows);
  }
  return differences || endlive != startlive ? 1 : 0;
}
