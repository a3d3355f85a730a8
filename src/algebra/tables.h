// tables.h: the four process-wide name tables (units, prefixes, functions and
// tables, unit lists), their entry records and the exact lookups.
#pragma once

// One defined unit.  A primitive unit's definition contains '!'.
struct unitentry {
  char *name;
  char *definition;
  int line;
  const char *file;  // the reader's shared copy of the file name
  unitentry *next;
};

// One defined prefix, stored without the '-' of its data-file form.
struct prefixentry {
  int length;  // byte length of name
  char *name;
  char *definition;
  int line;
  const char *file;
  prefixentry *next;
};

// One named unit list; the definition holds at least one ';'.
struct unitlistentry {
  char *name;
  char *definition;
  unitlistentry *next;
  int line;
  const char *file;
};

// An interval of accepted values; an absent end is infinite and open.
struct interval {
  double min;
  double max;
  int minopen;
  int maxopen;
};

// One direction of a nonlinear function.
struct functype {
  int nparams;
  char **params;       // nparams owned names
  char *definition;    // null when the direction is not defined
  char **units;        // nparams owned texts, null where not given
  interval *domains;   // nparams intervals
};

// One point of a piecewise-linear table.
struct tablepoint {
  double x;
  double y;
};

// A nonlinear function or a piecewise-linear table; points tells them apart.
struct funcentry {
  char *name;
  functype forward;
  functype inverse;
  tablepoint *points;  // null for a function
  int npoints;
  char *tableunits;    // the units of the y values (tables only)
  funcentry *next;
  int noerror;
  int line;
  const char *file;
};

const int HASHSIZE = 101;
const int PREFIXTABSIZE = 128;
const int FUNCTABSIZE = 128;

// The tables.  Walk order (chains in index order, each from its head; unit
// lists in definition order) is what listings and the database check see.
extern unitentry *utab[HASHSIZE];
extern prefixentry *ptab[PREFIXTABSIZE];
extern funcentry *ftab[FUNCTABSIZE];
extern unitlistentry *firstunitlist;

// Chain index of a unit name, 0 to 100.
int hashname(const char *name);

// Chain index of a prefix or function name: its first byte, top bit cleared.
inline int firstbytechain(const char *name) {
  return static_cast<unsigned char>(name[0]) & 127;
}

// Exact lookups; null when absent.
unitentry *findunit(const char *name);
funcentry *findfunction(const char *name);
unitlistentry *findunitlist(const char *name);

// The prefix whose name is the longest prefix of name (first of equal length).
prefixentry *findprefix(const char *name);

// Insertion: units, prefixes and functions go to the head of their chain,
// unit lists to the end of the list.  The tables take over the entries.
void insertunit(unitentry *entry);
void insertprefix(prefixentry *entry);
void insertfunction(funcentry *entry);
void appendunitlist(unitlistentry *entry);
