// tables.cc: a database's four name tables, their exact lookups and
// insertions.
#include "algebra/tables.h"

#include "algebra/context.h"
#include "algebra/database.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"

static size_t indexhash(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name)
    h = (h ^ c) * 1099511628211ull;
  return static_cast<size_t>(h);
}

// Linear probing from the hashed slot, wrapping at the end. The mask works only because size is a
// power of two, and the loop ends only if a slot is free, so callers make room first. Equal names
// are not detected here.
static void indexput(unitentry **index, size_t size, unitentry *entry) {
  size_t i = indexhash(entry->name) & (size - 1);
  while (index[i])
    i = (i + 1) & (size - 1);
  index[i] = entry;
}

static void growindex(database &db) {
  size_t size = db.unitindexsize ? db.unitindexsize * 2 : 1024;
  unitentry **grown = static_cast<unitentry **>(mustalloc(size * sizeof(unitentry *), "(newunit)"));
  memset(grown, 0, size * sizeof(unitentry *));
  for (size_t i = 0; i < db.unitindexsize; i++)
    if (db.unitindex[i])
      indexput(grown, size, db.unitindex[i]);
  if (db.unitindexowned)
    free(db.unitindex);
  db.unitindex = grown;
  db.unitindexsize = size;
  db.unitindexowned = true;
}

static unsigned firstbyte(std::string_view name) {
  return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
}

static void notelistname(database &db, std::string_view name) {
  unsigned byte = firstbyte(name);
  db.listfirstbytes[byte >> 6] |= uint64_t{1} << (byte & 63);
}

tablestate savetablestate(const database &db) {
  return tablestate{db.unitindex,     db.unitindexsize,  db.unitcount,   db.unitnamemax,
                    db.prefixnamemax, db.firstunitlist, db.lastunitlist};
}

void restoretablestate(database &db, const tablestate &state, bool indexowned) {
  db.unitindex = state.index;
  db.unitindexsize = state.indexsize;
  db.unitcount = state.unitcount;
  db.unitnamemax = state.unitnamemax;
  db.prefixnamemax = state.prefixnamemax;
  db.firstunitlist = state.firstlist;
  db.lastunitlist = state.lastlist;
  memset(db.listfirstbytes, 0, sizeof db.listfirstbytes);
  for (const unitlistentry *entry = db.firstunitlist; entry; entry = entry->next)
    notelistname(db, entry->name);
  db.unitindexowned = indexowned;
}

size_t longestunitname(const database &db) {
  return db.unitnamemax;
}

size_t longestprefixname(const database &db) {
  return db.prefixnamemax;
}

// Observable: the bytes are taken as signed, as the chains' walk order (which
// listings and the database check show) has always been.
int hashname(std::string_view name) {
  unsigned h = 0;
  for (char c : name)
    h = h * 31 + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
  return static_cast<int>(h % HASHSIZE);
}

// The first byte settles most mismatches without a call: the unit lists
// are walked one by one for every line typed.
static bool samename(const char *entryname, std::string_view name) {
  if (name.empty())
    return !entryname[0];
  return entryname[0] == name[0] && !strncmp(entryname + 1, name.data() + 1, name.size() - 1) &&
         !entryname[name.size()];
}

unitentry *findunit(const database &db, std::string_view name) {
  if (name.size() > db.unitnamemax || !db.unitindexsize)
    return nullptr;
  for (size_t i = indexhash(name) & (db.unitindexsize - 1); db.unitindex[i];
       i = (i + 1) & (db.unitindexsize - 1))
    if (samename(db.unitindex[i]->name, name))
      return db.unitindex[i];
  return nullptr;
}

unsigned long tablegeneration(const database &db) {
  return db.generation;
}

void notetablechange(database &db) {
  db.generation++;
}

void setpendingfunctions(database &db, const char *const *names, size_t count,
                         void (*load)(database &)) {
  db.pendingnames = names;
  db.pendingcount = count;
  db.pendingload = load;
}

bool handingoverfunctions(const database &db) {
  return db.handingover;
}

void setfunctiondefiner(database &db, void (*name)(database &, std::string_view),
                        void (*all)(database &)) {
  db.definename = name;
  db.defineall = all;
}

unsigned long nextfunctionorder(database &db) {
  return ++db.functionorder;
}

// Hands the image's function lines to the database layer, which may keep
// them to be made one name at a time.
static void handoverpending(database &db) {
  if (!db.pendingload)
    return;
  void (*load)(database &) = db.pendingload;
  db.pendingload = nullptr;  // before loading: the definitions look names up
  db.pendingnames = nullptr;
  db.pendingcount = 0;
  db.handingover = true;
  load(db);
  db.handingover = false;
}

// The pending functions are the one thing made in a database after it is
// loaded, and only in the program's own (see database.h): the walks and
// lookups that need them take the database as read-only all the same.
void loadpendingfunctions(const database &readonly) {
  database &db = const_cast<database &>(readonly);
  handoverpending(db);
  if (db.defineall) {
    void (*all)(database &) = db.defineall;
    db.definename = nullptr;  // every earlier definition is made before a later one
    db.defineall = nullptr;
    all(db);
  }
}

static bool ispending(const database &db, std::string_view name) {
  size_t low = 0, high = db.pendingcount;
  while (low < high) {
    size_t mid = (low + high) / 2;
    int order = name.compare(db.pendingnames[mid]);
    if (order == 0)
      return true;
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return false;
}

funcentry *findfunction(const database &readonly, std::string_view name) {
  if (readonly.pendingload || readonly.definename) {
    database &db = const_cast<database &>(readonly);  // the pending functions, as above
    if (db.pendingload && ispending(db, name))
      handoverpending(db);
    if (db.definename)
      db.definename(db, name);
  }
  for (funcentry *entry = readonly.ftab[firstbytechain(name)]; entry; entry = entry->next)
    if (samename(entry->name, name))
      return entry;
  return nullptr;
}

unitlistentry *findunitlist(const database &db, std::string_view name) {
  unsigned byte = firstbyte(name);
  if (!(db.listfirstbytes[byte >> 6] >> (byte & 63) & 1))
    return nullptr;
  for (unitlistentry *entry = db.firstunitlist; entry; entry = entry->next)
    if (samename(entry->name, name))
      return entry;
  return nullptr;
}

prefixentry *findprefix(const database &db, std::string_view name) {
  prefixentry *best = nullptr;
  size_t bestlength = 0;
  for (prefixentry *entry = db.ptab[firstbytechain(name)]; entry; entry = entry->next) {
    size_t length = static_cast<size_t>(entry->length);
    if (length > bestlength && length <= name.size() && !memcmp(name.data(), entry->name, length)) {
      best = entry;
      bestlength = length;
    }
  }
  return best;
}

void insertunit(database &db, unitentry *entry) {
  db.generation++;
  size_t len = strlen(entry->name);
  if (len > db.unitnamemax)
    db.unitnamemax = len;
  if (2 * (db.unitcount + 1) > db.unitindexsize)
    growindex(db);
  indexput(db.unitindex, db.unitindexsize, entry);
  db.unitcount++;
  unitentry **chain = &db.utab[hashname(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertprefix(database &db, prefixentry *entry) {
  db.generation++;
  if (static_cast<size_t>(entry->length) > db.prefixnamemax)
    db.prefixnamemax = entry->length;
  prefixentry **chain = &db.ptab[firstbytechain(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertfunction(database &db, funcentry *entry) {
  db.generation++;
  if (!entry->order)
    entry->order = nextfunctionorder(db);
  funcentry **place = &db.ftab[firstbytechain(entry->name)];
  while (*place && (*place)->order > entry->order)
    place = &(*place)->next;
  entry->next = *place;
  *place = entry;
}

void appendunitlist(database &db, unitlistentry *entry) {
  db.generation++;
  entry->next = nullptr;
  notelistname(db, entry->name);
  if (db.lastunitlist)
    db.lastunitlist->next = entry;
  else
    db.firstunitlist = entry;
  db.lastunitlist = entry;
}

// Frees what the database made: its entries (not those of a mapped image),
// its index unless an image lent it, and with the pool every name.
template <class entry>
static void freechain(const database &db, entry *e) {
  while (e) {
    entry *next = e->next;
    const char *at = reinterpret_cast<const char *>(e);
    if (at < db.borrowedstart || at >= db.borrowedend)
      delete e;
    e = next;
  }
}

database::~database() {
  for (unitentry *chain : utab)
    freechain(*this, chain);
  for (prefixentry *chain : ptab)
    freechain(*this, chain);
  for (funcentry *chain : ftab)
    freechain(*this, chain);
  freechain(*this, firstunitlist);
  if (unitindexowned)
    free(unitindex);
  if (kept)
    freekept(kept);
}
