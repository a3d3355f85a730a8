// bisonsupport.h: what the actions of the expression grammar need inside a
// bison-built parser: the headers, and FAIL and SYNTAXERROR in bison's
// terms.  Included first by the grammar that tools/lalrgen.py --bison
// writes, before bison renames yylex, so that expr/lexer.h keeps the name.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/reduce.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "expr/functions.h"
#include "expr/grammar.h"
#include "expr/lexer.h"
#include "tools/parsercheck/checkparser.h"

// The names bison gives this parser: with -F api.prefix={pd} the same file
// builds a second parser, which CHECKVARIANT_PD selects.
#ifdef CHECKVARIANT_PD
#define CHECKLEX pdlex
#define CHECKERROR pderror
#define CHECKPARSE pdparse
#define CHECKSTYPE PDSTYPE
#define CHECKENTRY variantparseexpression
#define CHECKEMPTY PDEMPTY
#else
#define CHECKLEX pclex
#define CHECKERROR pcerror
#define CHECKPARSE pcparse
#define CHECKSTYPE PCSTYPE
#define CHECKENTRY bisonparseexpression
#define CHECKEMPTY PCEMPTY
#endif

static int CHECKLEX(tokenvalue *value, parsestate *state);
static void CHECKERROR(parsestate *state, const char *message);

// An action failure: the code goes to the state and the parse stops.  The
// action has released the values of its own right side, and bison releases
// everything else through the destructors.
#define FAIL(code)                           \
  do {                                       \
    state->errcode = (code);                 \
    noteactionfailure(yychar != CHECKEMPTY); \
    YYABORT;                                 \
  } while (0)

// The error rule: the parse fails with the code set so far.
#define SYNTAXERROR() YYABORT
