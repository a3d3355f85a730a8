// reduce.h: reduction of unit values to primitive units, conformable sums,
// plain numbers, roots and powers.
#pragma once

#include "algebra/unitvalue.h"
#include "core/settings.h"

// Every operation that reduces parses definitions, and lex says how those
// parses read '-' and '*': the current settings unless a caller (the
// database check) asks for another reading.

// The first name that the latest reduction could not resolve, or null.
extern const char *lastunknownname;  // interned

// Skip tests: never; a unit defined exactly as "!dimensionless"; a unit whose
// definition contains '!' (a name absent from the unit table is never skipped).
int skipnone(const char *name);
int isdimlessname(const char *name);
int isprimitivename(const char *name);

// Flags returned by reduceproduct.
const int REDUCE_EXPANDED = 1;
const int REDUCE_UNCHANGED = 2;
const int REDUCE_ERROR = 4;
const int REDUCE_LOOPLIMIT = 8;

// One pass of expansion over the numerator (which 0) or denominator (1).
int reduceproduct(unitvalue *u, int which, const lexersettings &lex = lexersettings{});

// Expands u until only primitive names remain.  0, ERR_BADDEFINITION,
// ERR_CIRCULAR or ERR_UNKNOWNNAME.
int expandunit(unitvalue *u, const lexersettings &lex = lexersettings{});

// expandunit, then sorts both products and cancels names found in both.
int normalizeunit(unitvalue *u, const lexersettings &lex = lexersettings{});

// Sorts both products with strcmp and cancels names found in both; the
// second half of normalizeunit.
void sortandcancel(unitvalue *u);

// 1 when a and b (normalized) have the same primitive units, NULLNAME and
// dimensionless primitives aside.
int conformable(const unitvalue *a, const unitvalue *b);

// Forgets the operands sumunits has reduced; the parser calls it when an
// outermost parse begins, since the tables may have changed since.
void forgetreductions();

// u = u + v when they are conformable; v's names are released.  Each
// distinct operand is reduced once per outermost parse, so that sums whose
// operands are sums again (a unit defined as b + b, b as c + c, ...) take
// linear time, not exponential.
int sumunits(unitvalue *u, unitvalue *v, const lexersettings &lex = lexersettings{});

// Normalizes u and succeeds only when it is a plain number.
int unittonumber(unitvalue *u, const lexersettings &lex = lexersettings{});

// 1 (u emptied) when u holds only NULLNAME and dimensionless primitive
// names, else 0 (u unchanged).
int stripdimless(unitvalue *u);

// The n-th root of the sorted product source, appended to out.
int subunitroot(int n, const unitname *source, unitname *out);

// u = the n-th root of u, n >= 2.
int unitroot(unitvalue *u, int n, const lexersettings &lex = lexersettings{});

// u = u ^ v; v is left a plain number.
int raiseunit(unitvalue *u, unitvalue *v, const lexersettings &lex = lexersettings{});
