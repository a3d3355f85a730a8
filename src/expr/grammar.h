// grammar.h: parseexpression, the one entry point that turns an expression
// text into a unit value, and the parser-held values it counts.
#pragma once

#include "algebra/context.h"
#include "algebra/unitvalue.h"
#include "core/settings.h"

// At most this many parser-held values are alive at once (nested parses
// included); the next one fails with ERR_PARSERMEMORY.
const int MAXLIVEVALUES = 100;

// At most this many values in one argument list.
const int MAXARGUMENTS = 20;

// The state of one parse.
struct parsestate {
  const char *text;
  evalcontext *ctx;    // the database, how '-' and '*' read, '_'
  int position;        // next byte for the lexer; -1 once the end was reported
  unitvalue *result;
  int errcode;
};

// The values of one call's argument list, in order.
struct arglist {
  int count;
  unitvalue *values[MAXARGUMENTS];
};

// Parses text into out (made the unit 1 first) in ctx.  On failure *errmsg
// gets the message and *errpos the byte offset just after the last token
// read.  ctx.lex says how '-' and '*' read, in this parse and in the
// definitions its reductions parse.
int parseexpression(evalcontext &ctx, unitvalue *out, const char *text, const char **errmsg,
                    int *errpos);
// A new value of ctx's count holding the unit 1, or null when MAXLIVEVALUES
// are alive.
unitvalue *getnewunit(evalcontext &ctx);

// Releases a counted value's names and the value itself.
void releasenewunit(evalcontext &ctx, unitvalue *u);

// Frees an argument list and every value in it.
void releasearglist(evalcontext &ctx, arglist *list);
