// unitvalue.h: the unit value record, the NULLNAME sentinel, the shared error
// codes with their messages, and the arithmetic on unit values.
#pragma once

// Slots per product: at most 99 names, then the terminating null slot.
const int MAXSUBUNITS = 100;

// One slot of a product: an interned name (common/intern.h), NULLNAME, or
// the null pointer that ends the product.
typedef const char *unitname;

// factor * (numerator names) / (denominator names).  A product is read from
// slot 0 up to the first null slot; each earlier slot holds an interned name
// or NULLNAME.  Names are never owned, so a value copies as plain data.
struct unitvalue {
  unitname numerator[MAXSUBUNITS];
  unitname denominator[MAXSUBUNITS];
  double factor;
};

// Marks a slot whose name was moved away or cancelled.  Compared by identity;
// its text is empty, so it sorts before every name.  Observable: products are
// never compacted, and the operations that add names fill these holes first.
inline const char nullnamestorage[1] = "";
inline const unitname NULLNAME = nullnamestorage;

enum {
  ERR_NONE,
  ERR_SYNTAX,
  ERR_PRODUCTFULL,
  ERR_BADDEFINITION,
  ERR_CIRCULAR,
  ERR_SUMNONCONFORMABLE,
  ERR_NOTDIMLESS,
  ERR_NOEXACTROOT,
  ERR_UNKNOWNNAME,
  ERR_MATHERROR,
  ERR_BADFUNCKIND,
  ERR_ARGDIMENSION,
  ERR_OUTSIDEDOMAIN,
  ERR_FUNCDEFUNITS,
  ERR_INVERSEMISSING,
  ERR_PARSERMEMORY,
  ERR_ARGORDEFINITION,
  ERR_FILEOPEN,
  ERR_FILEERRORS,
  ERR_NOMEMORY,
  ERR_MALFORMEDNUMBER,
  ERR_DIGITSUFFIX,
  ERR_NOPREVIOUS,
  ERR_NEEDRATIONAL,
  ERR_BASENOEXACTROOT,
  ERR_EXPONENTDIM,
  ERR_UNKNOWNFUNCTION,
  ERR_NUMBERTOOLARGE,
  ERR_NUMBERTOOSMALL,
  ERR_EXTRAARGUMENTS,
  ERR_MISSINGARGUMENTS,
  ERR_STRAYARGUMENTS,
  ERRORCOUNT
};

// The message of each error code, indexed by the code.
extern const char *const errormessages[];

// Makes u the unit 1 without freeing anything.
void resetunit(unitvalue *u);

// Empties both products; the factor is left as it was.
void releaseunit(unitvalue *u);

// Copies the source slots (NULLNAME stays NULLNAME) and a terminator to dest.
void copyproduct(unitname *dest, const unitname *source);

// dest becomes a copy of source: the factor and both products.
void copyunitvalue(unitvalue *dest, const unitvalue *source);

// Moves the source names into NULLNAME or end slots of dest, leaving NULLNAME
// behind; ERR_PRODUCTFULL when a name would land at index 99 or beyond.
int transferproduct(unitname *dest, unitname *source);

// u = u * v and u = u / v; v's names move into u.  0 or ERR_PRODUCTFULL.
int multiplyunits(unitvalue *u, unitvalue *v);
int divideunits(unitvalue *u, unitvalue *v);

// u = 1 / u: the factor is inverted and the products change places.
void invertvalue(unitvalue *u);

// u = u ^ n for n >= 0 by repeated multiplication.  0 or ERR_PRODUCTFULL.
int expunit(unitvalue *u, int n);

struct database;

// A skip test tells which names productsdiffer ignores, by what db holds.
typedef int (*skiptest)(const database &db, const char *name);

// 0 when the sorted products a and b are equal apart from NULLNAME and the
// names that skip accepts, 1 otherwise.
int productsdiffer(const database &db, const unitname *a, const unitname *b, skiptest skip);

// The number of slots before the terminator.
int productlength(const unitname *product);
