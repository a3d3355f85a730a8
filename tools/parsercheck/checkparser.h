// checkparser.h: the bison-built parsers of tools/parsercheck and the
// bookkeeping they share with compare.cc.
#pragma once

#include "algebra/unitvalue.h"

struct evalcontext;

// The context every parse of the check runs in: its lexer settings say how
// '-' and '*' read.
evalcontext &checkcontext();

// parseexpression with the bison parser built with default reductions in
// every state (bison's default), and with the one built with
// lr.default-reduction=accepting, which reads a lookahead before every
// reduction.  Same arguments and results as parseexpression.
int bisonparseexpression(unitvalue *out, const char *text, const char **errmsg,
                         int *errpos);
int variantparseexpression(unitvalue *out, const char *text, const char **errmsg,
                           int *errpos);

// The number of parser-held values alive now, found by taking values until
// getnewunit refuses and giving them back.
int livevaluecount();

// Called by the bison parsers: a token the lexer returned, and an action
// that failed (withlookahead: a lookahead token was held at the time).
void noteread(int kind);
void noteactionfailure(bool withlookahead);
