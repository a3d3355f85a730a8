// grammar.cc: the table-driven LALR(1) parser of expressions, its actions,
// and the counted values it holds.
#include "expr/grammar.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/reduce.h"
#include "common/alloc.h"
#include "expr/functions.h"
#include "expr/lexer.h"

namespace {
#include "expr/parsetables.inc"
}

// The word that begins the parser's leak reports.
static const char *const SHORTNAME = "quorvex";

static int livevalues = 0;

unitvalue *getnewunit() {
  if (livevalues >= MAXLIVEVALUES)
    return nullptr;
  unitvalue *u = static_cast<unitvalue *>(mustalloc(sizeof(unitvalue), "(getnewunit)"));
  resetunit(u);
  livevalues++;
  return u;
}

void releasenewunit(unitvalue *u) {
  if (!u)
    return;
  releaseunit(u);
  free(u);
  livevalues--;
}

void releasearglist(arglist *list) {
  if (!list)
    return;
  for (int i = 0; i < list->count; i++)
    releasenewunit(list->values[i]);
  free(list);
}

namespace {

// What a stack entry owns, so that an abandoned parse can release it.
enum holding { HOLD_NOTHING, HOLD_UNIT, HOLD_ARGS };

struct stackentry {
  int state;
  holding held;
  tokenvalue value;
};

const int INITIALSTACK = 200;
const int MAXSTACK = 10000;

// The stack: a first block in the parser's frame, then the heap.
struct parsestack {
  stackentry first[INITIALSTACK];
  stackentry *entries = first;
  int size = INITIALSTACK;
  int top = -1;

  ~parsestack() {
    if (entries != first)
      free(entries);
  }

  // false when the stack would fill up: like a yacc parser, this one never
  // lets all MAXSTACK entries be used.
  bool push(int state, holding held, tokenvalue value) {
    if (top + 2 >= MAXSTACK)
      return false;
    if (top + 1 == size) {
      int grown = size * 2 > MAXSTACK ? MAXSTACK : size * 2;
      stackentry *block = static_cast<stackentry *>(
          mustalloc(grown * sizeof(stackentry), "(parseexpression)"));
      memcpy(block, entries, size * sizeof(stackentry));
      if (entries != first)
        free(entries);
      entries = block;
      size = grown;
    }
    entries[++top] = stackentry{state, held, value};
    return true;
  }

  void releaseall() {
    for (; top >= 0; top--)
      release(entries[top]);
  }

  static void release(stackentry &entry) {
    if (entry.held == HOLD_UNIT)
      releasenewunit(entry.value.unit);
    else if (entry.held == HOLD_ARGS)
      releasearglist(entry.value.args);
    entry.held = HOLD_NOTHING;
  }
};

holding tokenholding(int token) {
  return token == TOK_UNIT ? HOLD_UNIT : HOLD_NOTHING;
}

holding ruleholding(int rule) {
  switch (rulelhs[rule]) {
    case NT_NUMBER:
      return HOLD_NOTHING;
    case NT_ARGUMENTS:
    case NT_PARENLIST:
      return HOLD_ARGS;
    default:
      return HOLD_UNIT;
  }
}

// Runs one rule's action on its right-hand values rhs[0..].  The action
// takes ownership of every held value: on success it leaves the result in
// *out, on failure it releases them all and returns the error code.
int runaction(int rule, stackentry *rhs, tokenvalue *out, const lexersettings &lex) {
  unitvalue *first = rhs[0].value.unit;
  int err = 0;
  // No default case: a rule without an action is a -Wswitch warning, which
  // the warnings-as-errors build refuses.
  switch (static_cast<parserule>(rule)) {
    case RULE_EMPTY:
      if (!(out->unit = getnewunit()))
        return ERR_PARSERMEMORY;
      return 0;
    case RULE_STATEMENT:
    case RULE_TOPEXPR:
    case RULE_TOPRECIPROCALS:
    case RULE_EXPRTERM:
    case RULE_TERMUNIT:
    case RULE_NUMBER:
      *out = rhs[0].value;
      return 0;
    case RULE_RECIPROCAL:
      invertvalue(rhs[1].value.unit);
      out->unit = rhs[1].value.unit;
      return 0;
    case RULE_RECIPROCALS:
    case RULE_JUXTAPOSE:
      err = multiplyunits(first, rhs[1].value.unit);
      releasenewunit(rhs[1].value.unit);
      break;
    case RULE_NEGATEPROD:
    case RULE_NEGATE:
      rhs[1].value.unit->factor *= -1;
      out->unit = rhs[1].value.unit;
      return 0;
    case RULE_SUBTRACT:
      rhs[2].value.unit->factor *= -1;
      [[fallthrough]];
    case RULE_ADD:
      err = sumunits(first, rhs[2].value.unit, lex);
      releasenewunit(rhs[2].value.unit);
      break;
    case RULE_DIVIDE:
      err = divideunits(first, rhs[2].value.unit);
      releasenewunit(rhs[2].value.unit);
      break;
    case RULE_STARHIGH:
    case RULE_STAR:
    case RULE_PRODMINUS:
      err = multiplyunits(first, rhs[2].value.unit);
      releasenewunit(rhs[2].value.unit);
      break;
    case RULE_NUMDIV:
      out->number = rhs[0].value.number / rhs[2].value.number;
      return 0;
    case RULE_FIRSTARG: {
      arglist *list = static_cast<arglist *>(mustalloc(sizeof(arglist), "addtoarray"));
      list->count = 1;
      list->values[0] = first;
      out->args = list;
      return 0;
    }
    case RULE_NEXTARG: {
      arglist *list = rhs[0].value.args;
      if (list->count == MAXARGUMENTS) {
        releasearglist(list);
        releasenewunit(rhs[2].value.unit);
        return ERR_EXTRAARGUMENTS;
      }
      list->values[list->count++] = rhs[2].value.unit;
      out->args = list;
      return 0;
    }
    case RULE_PARENLIST:
      out->args = rhs[1].value.args;
      return 0;
    case RULE_TERMNUMBER:
      if (!(out->unit = getnewunit()))
        return ERR_PARSERMEMORY;
      out->unit->factor = rhs[0].value.number;
      return 0;
    case RULE_POWER:
      err = raiseunit(first, rhs[2].value.unit, lex);
      releasenewunit(rhs[2].value.unit);
      break;
    case RULE_POWERNEGPROD:
    case RULE_POWERNEG:
      rhs[3].value.unit->factor *= -1;
      err = raiseunit(first, rhs[3].value.unit, lex);
      releasenewunit(rhs[3].value.unit);
      break;
    case RULE_PARENS:
    case RULE_SQRT:
    case RULE_CUBEROOT:
    case RULE_BUILTIN:
    case RULE_LOG: {
      arglist *list = rhs[rule == RULE_PARENS ? 0 : 1].value.args;
      if (list->count > 1) {
        releasearglist(list);
        return rule == RULE_PARENS ? ERR_STRAYARGUMENTS : ERR_EXTRAARGUMENTS;
      }
      unitvalue *arg = list->values[0];
      free(list);
      if (rule == RULE_SQRT || rule == RULE_CUBEROOT) {
        err = unitroot(arg, rule == RULE_SQRT ? 2 : 3, lex);
      } else if (rule == RULE_BUILTIN) {
        err = funcunit(arg, rhs[0].value.builtin, lex);
      } else if (rule == RULE_LOG) {
        double base = rhs[0].value.base;
        if (!(err = unittonumber(arg, lex))) {
          errno = 0;
          if (base == 2)
            arg->factor = log2(arg->factor);
          else if (base == 10)
            arg->factor = log10(arg->factor);
          else
            arg->factor = log(arg->factor) / log(base);
          if (errno)
            err = ERR_MATHERROR;
        }
      }
      if (err) {
        releasenewunit(arg);
        return err;
      }
      out->unit = arg;
      return 0;
    }
    case RULE_FUNCTION:
    case RULE_INVERSEFUNCTION: {
      int inverse = rule == RULE_INVERSEFUNCTION;
      arglist *list = rhs[inverse ? 2 : 1].value.args;
      funcentry *fn = rhs[inverse ? 1 : 0].value.function;
      err = evaluatefunction(list->count, list->values, fn, inverse, 0, lex);
      unitvalue *result = list->values[0];
      for (int i = 1; i < list->count; i++)
        releasenewunit(list->values[i]);
      free(list);
      if (err) {
        releasenewunit(result);
        return err;
      }
      out->unit = result;
      return 0;
    }
    case RULE_BADNUMBER:
      return ERR_MALFORMEDNUMBER;
    case RULE_NUMOVERFLOW:
      return ERR_NUMBERTOOLARGE;
    case RULE_NUMUNDERFLOW:
      return ERR_NUMBERTOOSMALL;
    case RULE_MEMERROR:
      return ERR_PARSERMEMORY;
    case RULE_DIGITSUFFIX:
      return ERR_DIGITSUFFIX;
    case RULE_NOPREVIOUS:
      return ERR_NOPREVIOUS;
    case RULE_PRODUCTFULL:
      return ERR_PRODUCTFULL;
    case RULE_INVERSEUNIT:
      releasenewunit(rhs[1].value.unit);
      return ERR_UNKNOWNFUNCTION;
    case RULE_ACCEPT:
    case RULE_RECOVER:
      // Never run: acceptance ends the parse, and recovery fails it.
      return ERR_SYNTAX;
  }
  // The binary operations on units land here with the result in first.
  if (err) {
    releasenewunit(first);
    return err;
  }
  out->unit = first;
  return 0;
}

// Runs the parser over state->text; 0 with state->result set, or the error.
int runparser(parsestate *state) {
  parsestack stack;
  stack.push(0, HOLD_NOTHING, tokenvalue{});
  int lookahead = -1;  // none read
  tokenvalue lookvalue{};
  for (;;) {
    int current = stack.entries[stack.top].state;
    int rule = parsedefault[current];
    if (parselookahead[current]) {
      if (lookahead < 0)
        lookahead = yylex(state, &lookvalue);
      int act = parseaction[current][lookahead];
      if (act == ACCEPTACTION)
        return 0;
      if (act > 0) {
        if (!stack.push(act - 1, tokenholding(lookahead), lookvalue)) {
          if (lookahead == TOK_UNIT)
            releasenewunit(lookvalue.unit);
          stack.releaseall();
          return ERR_SYNTAX;
        }
        lookahead = -1;
        continue;
      }
      if (act < 0)
        rule = -act;
    }
    if (rule == 0) {
      // A syntax error: only the start state accepts the error terminal,
      // whose rule fails the parse with the code set so far.
      if (lookahead == TOK_UNIT)
        releasenewunit(lookvalue.unit);
      stack.releaseall();
      return state->errcode;
    }
    int length = rulelength[rule];
    stackentry *rhs = &stack.entries[stack.top - length + 1];
    tokenvalue result{};
    int err = runaction(rule, rhs, &result, *state->lex);
    for (int i = 0; i < length; i++)
      rhs[i].held = HOLD_NOTHING;  // the action owns them now
    stack.top -= length;
    if (err) {
      state->errcode = err;
      if (lookahead == TOK_UNIT)
        releasenewunit(lookvalue.unit);
      stack.releaseall();
      return err;
    }
    int lhs = rulelhs[rule];
    if (lhs == NT_STATEMENT) {
      state->result = result.unit;
      // The statement is complete; what follows it is only the end marker.
      stack.releaseall();
      return 0;
    }
    // A reduction pops at least one entry, so this push always has room.
    stack.push(parsegoto[stack.entries[stack.top].state][lhs], ruleholding(rule), result);
  }
}

}  // namespace

// How many parses are running, nested ones included.
static int parsedepth = 0;

int parseexpression(unitvalue *out, const char *text, const char **errmsg,
                    int *errpos, const lexersettings *lex) {
  if (parsedepth == 0)
    forgetreductions();
  struct depthguard {
    depthguard() { parsedepth++; }
    ~depthguard() { parsedepth--; }
  } guard;
  int startvalues = livevalues;
  resetunit(out);
  parsestate state{text, lex ? lex : &settings.lexer, 0, nullptr, ERR_SYNTAX};
  errno = 0;
  int err = runparser(&state);
  if (!err && errno) {
    releasenewunit(state.result);
    state.result = nullptr;
    err = ERR_MATHERROR;
  }
  if (err) {
    int saved = errno;
    if (errmsg)
      *errmsg = err == ERR_MATHERROR || saved ? strerror(saved) : errormessages[err];
    if (errpos)
      *errpos = state.position == -1 ? static_cast<int>(strlen(text)) : state.position;
    if (livevalues != startvalues)
      fprintf(stderr, "%s: Parser leaked memory with error: %d in %d out\n", SHORTNAME,
              startvalues, livevalues);
    return err;
  }
  if (errmsg)
    *errmsg = nullptr;
  multiplyunits(out, state.result);
  releasenewunit(state.result);
  if (livevalues != startvalues)
    fprintf(stderr, "%s: Parser leaked memory without error: %d in %d out\n", SHORTNAME,
            startvalues, livevalues);
  return 0;
}
