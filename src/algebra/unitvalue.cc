// unitvalue.cc: the error messages and the arithmetic on unit values that
// needs no lookup of names.
#include "algebra/unitvalue.h"

#include <cstring>

#include "algebra/tables.h"

// Holds the text for each error code and does arithmetic on unit values by moving name pointers
// between fixed arrays, without looking anything up. Multiplication and division both rest on
// transferproduct, which fills holes before it extends a product, while powers append copies at
// the end. Functions that can run out of slots return a code, and by then the factor and some of
// the names may already have changed.
const char *const errormessages[] = {
    "Successful completion",
    "Parse error",
    "Product overflow",
    "Unit reduction error (bad unit definition)",
    "Circular unit definition",
    "Invalid sum or difference of non-conformable units",
    "Unit not dimensionless",
    "Unit not a root",
    "Unknown unit",
    "Bad argument",
    "Weird nonlinear unit type (bug in program)",
    "Function argument has wrong dimension",
    "Argument of function outside domain",
    "Nonlinear unit definition has unit error",
    "No inverse defined",
    "Parser memory overflow (recursive function definition?)",
    "Argument wrong dimension or bad nonlinear unit definition",
    "Cannot open units file",
    "Units file contains errors",
    "Memory allocation error",
    "Malformed number",
    "Unit name ends with a digit other than 0 or 1 without preceding '_'",
    "No previous result; '_' not set",
    "Base unit not dimensionless; rational exponent required",
    "Base unit not a root",
    "Exponent not dimensionless",
    "Unknown function name",
    "Overflow: number too large",
    "Underflow: number too small",
    "Too many arguments to function",
    "Not enough arguments to function",
    "Multiple arguments without valid function",
};
// Catches a missing or extra message but not two in the wrong order: the texts must follow the
// enum in unitvalue.h one for one.
static_assert(sizeof errormessages / sizeof errormessages[0] == ERRORCOUNT,
              "one message for each error code");

void resetunit(unitvalue *u) {
  u->numerator[0] = nullptr;
  u->denominator[0] = nullptr;
  u->factor = 1;
}

void releaseunit(unitvalue *u) {
  u->numerator[0] = nullptr;
  u->denominator[0] = nullptr;
}

void copyproduct(unitname *dest, const unitname *source) {
  int i = 0;
  for (; source[i]; i++)
    dest[i] = source[i];
  dest[i] = nullptr;
}

void copyunitvalue(unitvalue *dest, const unitvalue *source) {
  dest->factor = source->factor;
  copyproduct(dest->numerator, source->numerator);
  copyproduct(dest->denominator, source->denominator);
}

// The search position d only moves forward, so a whole transfer makes one pass over dest. When
// dest is full, names already moved stay there and the rest remain in source.
int transferproduct(unitname *dest, unitname *source) {
  int d = 0;
  for (unitname *slot = source; *slot; slot++) {
    if (*slot == NULLNAME)
      continue;
    while (dest[d] && dest[d] != NULLNAME)
      d++;
    if (d >= MAXSUBUNITS - 1)
      return ERR_PRODUCTFULL;
    // The chosen slot is the terminator, so the next one must end the product before this one is
    // overwritten. Filling a hole leaves the end where it was.
    if (!dest[d])
      dest[d + 1] = nullptr;
    dest[d] = *slot;
    *slot = NULLNAME;
  }
  return 0;
}

int multiplyunits(unitvalue *u, unitvalue *v) {
  u->factor *= v->factor;
  int err = transferproduct(u->numerator, v->numerator);
  if (!err)
    err = transferproduct(u->denominator, v->denominator);
  return err;
}

// The products cross over: dividing by 1/s moves s from v's denominator into u's numerator.
int divideunits(unitvalue *u, unitvalue *v) {
  u->factor /= v->factor;
  int err = transferproduct(u->numerator, v->denominator);
  if (!err)
    err = transferproduct(u->denominator, v->numerator);
  return err;
}

int productlength(const unitname *product) {
  int n = 0;
  while (product[n])
    n++;
  return n;
}

void invertvalue(unitvalue *u) {
  u->factor = 1 / u->factor;
  int n = productlength(u->numerator);
  int d = productlength(u->denominator);
  int last = n > d ? n : d;
  // Running up to and including last carries the longer product's terminator across too. With one
  // name above and two below, slots 0 to 2 change places.
  for (int i = 0; i <= last; i++) {
    unitname name = u->numerator[i];
    u->numerator[i] = u->denominator[i];
    u->denominator[i] = name;
  }
}

// Appends the first count names of product again (skipping NULLNAME) at
// *end.  false when a name would land at index 99 or beyond.
static bool appendcopies(unitname *product, int count, int *end) {
  for (int i = 0; i < count; i++) {
    if (product[i] == NULLNAME)
      continue;
    if (*end >= MAXSUBUNITS - 1)
      return false;
    product[*end] = product[i];
    product[++*end] = nullptr;
  }
  return true;
}

int expunit(unitvalue *u, int n) {
  // The old factor plays no part here, so even 0 to the power 0 gives 1.
  if (n == 0) {
    releaseunit(u);
    resetunit(u);
    return 0;
  }
  double x = u->factor;
  // The original lengths stay fixed while the ends grow, so each round copies only the original
  // names and not the copies.
  int i = productlength(u->numerator);
  int j = productlength(u->denominator);
  int numend = i;
  int denend = j;
  for (int k = 1; k < n; k++) {
    u->factor *= x;
    if (!appendcopies(u->numerator, i, &numend) || !appendcopies(u->denominator, j, &denend))
      return ERR_PRODUCTFULL;
  }
  return 0;
}

int productsdiffer(const database &db, const unitname *a, const unitname *b, skiptest skip) {
  int i = 0;
  int j = 0;
  for (;;) {
    const char *x = a[i];
    const char *y = b[j];
    if (!x && !y)
      return 0;
    bool skipx = x && (x == NULLNAME || skip(db, x));
    bool skipy = y && (y == NULLNAME || skip(db, y));
    // Once one product has ended, the names left in the other must all be skippable for the two to
    // match.
    if (!x) {
      if (!skipy)
        return 1;
      j++;
    } else if (!y) {
      if (!skipx)
        return 1;
      i++;
    } else if (skipx) {
      i++;
    } else if (skipy) {
      j++;
    } else {
      // The first mismatch settles the answer, which is why both products must be sorted: "a b"
      // against "b a" would count as different.
      if (strcmp(x, y))
        return 1;
      i++;
      j++;
    }
  }
}
