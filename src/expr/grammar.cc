// grammar.cc: the table-driven LALR(1) parser of expressions and the
// counted values it holds.  The grammar and its actions are in grammar.y,
// from which tools/lalrgen.py makes parsetables.inc and parseactions.inc.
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

unitvalue *getnewunit(evalcontext &ctx) {
  if (ctx.livevalues >= MAXLIVEVALUES)
    return nullptr;
  unitvalue *u = static_cast<unitvalue *>(mustalloc(sizeof(unitvalue), "(getnewunit)"));
  resetunit(u);
  ctx.livevalues++;
  return u;
}

void releasenewunit(evalcontext &ctx, unitvalue *u) {
  if (!u)
    return;
  releaseunit(u);
  free(u);
  ctx.livevalues--;
}

void releasearglist(evalcontext &ctx, arglist *list) {
  if (!list)
    return;
  for (int i = 0; i < list->count; i++)
    releasenewunit(ctx, list->values[i]);
  free(list);
}

namespace {

struct stackentry {
  int state;
  holding held;
  tokenvalue value;
};

// The rules' actions, written beside the rules in grammar.y.
#include "expr/parseactions.inc"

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

  void releaseall(parsestate *state) {
    for (; top >= 0; top--) {
      releaseheld(state, entries[top].held, entries[top].value);
      entries[top].held = HOLD_NOTHING;
    }
  }
};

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
        if (!stack.push(act - 1, tokenholding[lookahead], lookvalue)) {
          releaseheld(state, tokenholding[lookahead], lookvalue);
          stack.releaseall(state);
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
      if (lookahead >= 0)
        releaseheld(state, tokenholding[lookahead], lookvalue);
      stack.releaseall(state);
      return state->errcode;
    }
    int length = rulelength[rule];
    stackentry *rhs = &stack.entries[stack.top - length + 1];
    tokenvalue result{};
    int err = ruleaction[rule](rhs, &result, *state->ctx);
    for (int i = 0; i < length; i++)
      rhs[i].held = HOLD_NOTHING;  // the action owns them now
    stack.top -= length;
    if (err) {
      state->errcode = err;
      if (lookahead >= 0)
        releaseheld(state, tokenholding[lookahead], lookvalue);
      stack.releaseall(state);
      return err;
    }
    int lhs = rulelhs[rule];
    if (lhs == NT_STATEMENT) {
      state->result = result.unit;
      // The statement is complete; what follows it is only the end marker.
      stack.releaseall(state);
      return 0;
    }
    // A reduction pops at least one entry, so this push always has room.
    stack.push(parsegoto[stack.entries[stack.top].state][lhs], ruleholding[rule], result);
  }
}

}  // namespace

int parseexpression(evalcontext &ctx, unitvalue *out, const char *text, const char **errmsg,
                    int *errpos) {
  if (ctx.parsedepth == 0)
    forgetreductions(ctx);
  struct depthguard {
    int &depth;
    explicit depthguard(int &d) : depth(d) { depth++; }
    ~depthguard() { depth--; }
  } guard(ctx.parsedepth);
  int startvalues = ctx.livevalues;
  resetunit(out);
  parsestate state{text, &ctx, 0, nullptr, ERR_SYNTAX};
  errno = 0;
  int err = runparser(&state);
  if (!err && errno) {
    releasenewunit(ctx, state.result);
    state.result = nullptr;
    err = ERR_MATHERROR;
  }
  if (err) {
    int saved = errno;
    if (errmsg)
      *errmsg = err == ERR_MATHERROR || saved ? strerror(saved) : errormessages[err];
    if (errpos)
      *errpos = state.position == -1 ? static_cast<int>(strlen(text)) : state.position;
    if (ctx.livevalues != startvalues)
      fprintf(stderr, "%s: Parser leaked memory with error: %d in %d out\n", SHORTNAME,
              startvalues, ctx.livevalues);
    return err;
  }
  if (errmsg)
    *errmsg = nullptr;
  multiplyunits(out, state.result);
  releasenewunit(ctx, state.result);
  if (ctx.livevalues != startvalues)
    fprintf(stderr, "%s: Parser leaked memory without error: %d in %d out\n", SHORTNAME,
            startvalues, ctx.livevalues);
  return 0;
}
