// tables.h: the entry records of the four name tables (units, prefixes,
// functions and tables, unit lists), and the lookups and insertions that
// work on a database's tables (algebra/database.h).
#pragma once

#include <cstddef>
#include <string_view>

#include <vector>

// Every text an entry holds is interned in its database's pool
// (common/intern.h): it lives as long as the database, so entries own
// nothing and a redefinition just points elsewhere.

struct database;

// One defined unit.  A primitive unit's definition contains '!'.
struct unitentry {
  const char *name;
  const char *definition;
  int line;
  const char *file;  // the name of the defining file, or null for a variable
  unitentry *next;
};

// One defined prefix, stored without the '-' of its data-file form.
struct prefixentry {
  int length;  // byte length of name
  const char *name;
  const char *definition;
  int line;
  const char *file;
  prefixentry *next;
};

// One named unit list; the definition holds at least one ';'.
struct unitlistentry {
  const char *name;
  const char *definition;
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
  int nparams = 0;
  std::vector<const char *> params;   // nparams names
  const char *definition = nullptr;   // null when the direction is not defined
  std::vector<const char *> units;    // nparams texts, null where not given
  std::vector<interval> domains;      // nparams intervals
};

// One point of a piecewise-linear table.
struct tablepoint {
  double x;
  double y;
};

// A nonlinear function or a piecewise-linear table; a table has points.
struct funcentry {
  const char *name = nullptr;
  functype forward;
  functype inverse;
  std::vector<tablepoint> points;     // empty for a function
  const char *tableunits = nullptr;   // the units of the y values (tables only)
  funcentry *next = nullptr;
  // When the entry's first definition was read: each chain runs from the
  // latest, whatever order definitions kept for later are made in.
  unsigned long order = 0;
  int noerror = 0;
  int line = 0;
  const char *file = nullptr;

  bool istable() const { return !points.empty(); }
  int npoints() const { return static_cast<int>(points.size()); }
};

const int HASHSIZE = 101;
const int PREFIXTABSIZE = 128;
const int FUNCTABSIZE = 128;

// Chain index of a unit name, 0 to 100.
int hashname(std::string_view name);

// Chain index of a prefix or function name: its first byte, top bit cleared.
inline int firstbytechain(std::string_view name) {
  return name.empty() ? 0 : static_cast<unsigned char>(name[0]) & 127;
}

// Functions and tables whose definitions have not been made yet: a
// database image keeps their lines and defines them only when one of these
// names is looked up or the function table is walked.  names is sorted
// (strcmp) and lives as long as the database; load defines them all.
void setpendingfunctions(database &db, const char *const *names, size_t count,
                         void (*load)(database &));

// Makes the pending functions, if any; call before walking ftab.
void loadpendingfunctions(const database &db);

// True while an image's pending functions are handed over: the database
// layer may then keep a silent definition and make it later, through
// definename when that name is looked up (it makes the name's definitions
// read so far) or defineall before the function table is walked.
bool handingoverfunctions(const database &db);
void setfunctiondefiner(database &db, void (*definename)(database &, std::string_view),
                        void (*defineall)(database &));

// The next number in the order in which function definitions are read.
unsigned long nextfunctionorder(database &db);

// Counts every change to the tables: a new or redefined unit, prefix,
// unit list, function or table.  What depends on the tables is valid while
// the count stays the same.
unsigned long tablegeneration(const database &db);
void notetablechange(database &db);

// Exact lookups; null when absent.
unitentry *findunit(const database &db, std::string_view name);
funcentry *findfunction(const database &db, std::string_view name);
unitlistentry *findunitlist(const database &db, std::string_view name);

// The prefix whose name is the longest prefix of name (first of equal length).
prefixentry *findprefix(const database &db, std::string_view name);

// The byte lengths of the longest unit and prefix names defined so far.
size_t longestunitname(const database &db);
size_t longestprefixname(const database &db);

// Everything of the tables' state besides the entries themselves, so that
// a database image can put it back as it was.
struct tablestate {
  unitentry **index;       // open addressing over the units, null slots empty
  size_t indexsize;        // a power of two, or 0
  size_t unitcount;
  size_t unitnamemax;
  size_t prefixnamemax;
  unitlistentry *firstlist;
  unitlistentry *lastlist;
};
tablestate savetablestate(const database &db);
// indexowned: whether the index array may be freed when it grows.
void restoretablestate(database &db, const tablestate &state, bool indexowned);

// Insertion: units and prefixes go to the head of their chain, functions
// to the place of their order (the head, for an order not yet given), unit
// lists to the end of the list.  The tables take over the entries.
void insertunit(database &db, unitentry *entry);
void insertprefix(database &db, prefixentry *entry);
void insertfunction(database &db, funcentry *entry);
void appendunitlist(database &db, unitlistentry *entry);
