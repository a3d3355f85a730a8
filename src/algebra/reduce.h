// reduce.h: reduction of unit values to primitive units, conformable sums,
// plain numbers, roots and powers.
#pragma once

#include "algebra/context.h"
#include "algebra/unitvalue.h"
#include "core/settings.h"

// Every operation that reduces parses definitions in ctx: its database,
// and its lexer settings for how those parses read '-' and '*'.  A name
// that cannot be resolved is kept in ctx.unknownname.

// Skip tests: never; a unit defined exactly as "!dimensionless"; a unit whose
// definition contains '!' (a name absent from the unit table is never skipped).
int skipnone(const database &db, const char *name);
int isdimlessname(const database &db, const char *name);
int isprimitivename(const database &db, const char *name);

// Flags returned by reduceproduct.
const int REDUCE_EXPANDED = 1;
const int REDUCE_UNCHANGED = 2;
const int REDUCE_ERROR = 4;
const int REDUCE_LOOPLIMIT = 8;

// One pass of expansion over the numerator (which 0) or denominator (1).
int reduceproduct(evalcontext &ctx, unitvalue *u, int which);

// Expands u until only primitive names remain.  0, ERR_BADDEFINITION,
// ERR_CIRCULAR or ERR_UNKNOWNNAME.
int expandunit(evalcontext &ctx, unitvalue *u);

// expandunit, then sorts both products and cancels names found in both.
int normalizeunit(evalcontext &ctx, unitvalue *u);

// Sorts both products with strcmp and cancels names found in both; the
// second half of normalizeunit.
void sortandcancel(unitvalue *u);

// 1 when a and b (normalized) have the same primitive units, NULLNAME and
// dimensionless primitives aside.
int conformable(const database &db, const unitvalue *a, const unitvalue *b);

// Forgets the operands sumunits has reduced; the parser calls it when an
// outermost parse begins, since the tables may have changed since.
void forgetreductions(evalcontext &ctx);

// u = u + v when they are conformable; v's names are released.  Each
// distinct operand is reduced once per outermost parse, so that sums whose
// operands are sums again (a unit defined as b + b, b as c + c, ...) take
// linear time, not exponential.
int sumunits(evalcontext &ctx, unitvalue *u, unitvalue *v);

// Normalizes u and succeeds only when it is a plain number.
int unittonumber(evalcontext &ctx, unitvalue *u);

// 1 (u emptied) when u holds only NULLNAME and dimensionless primitive
// names, else 0 (u unchanged).
int stripdimless(const database &db, unitvalue *u);

// The n-th root of the sorted product source, appended to out.
int subunitroot(const database &db, int n, const unitname *source, unitname *out);

// u = the n-th root of u, n >= 2.
int unitroot(evalcontext &ctx, unitvalue *u, int n);

// u = u ^ v; v is left a plain number.
int raiseunit(evalcontext &ctx, unitvalue *u, unitvalue *v);
