// tables.cc: the four process-wide name tables and their exact lookups.
#include "algebra/tables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"

unitentry *utab[HASHSIZE];
prefixentry *ptab[PREFIXTABSIZE];
funcentry *ftab[FUNCTABSIZE];
unitlistentry *firstunitlist;
static unitlistentry *lastunitlist;
// The first bytes of the unit-list names, one bit each: most typed lines
// begin with a digit and are no list.
static uint64_t listfirstbytes[4];
static size_t unitnamemax = 0;
static size_t prefixnamemax = 0;

// A hash index beside the chains: the chains keep the walk order that
// listings and the database check show, the index finds a name in constant
// time however many units there are.  Kept at most half full.
static unitentry **unitindex = nullptr;
static size_t unitindexsize = 0;
static size_t unitcount = 0;
static bool unitindexowned = true;

static size_t indexhash(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name)
    h = (h ^ c) * 1099511628211ull;
  return static_cast<size_t>(h);
}

static void indexput(unitentry **index, size_t size, unitentry *entry) {
  size_t i = indexhash(entry->name) & (size - 1);
  while (index[i])
    i = (i + 1) & (size - 1);
  index[i] = entry;
}

static void growindex() {
  size_t size = unitindexsize ? unitindexsize * 2 : 1024;
  unitentry **grown = static_cast<unitentry **>(mustalloc(size * sizeof(unitentry *), "(newunit)"));
  memset(grown, 0, size * sizeof(unitentry *));
  for (size_t i = 0; i < unitindexsize; i++)
    if (unitindex[i])
      indexput(grown, size, unitindex[i]);
  if (unitindexowned)
    free(unitindex);
  unitindex = grown;
  unitindexsize = size;
  unitindexowned = true;
}

static unsigned firstbyte(std::string_view name) {
  return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
}

static void notelistname(std::string_view name) {
  unsigned byte = firstbyte(name);
  listfirstbytes[byte >> 6] |= uint64_t{1} << (byte & 63);
}

tablestate savetablestate() {
  return tablestate{unitindex,     unitindexsize, unitcount, unitnamemax,
                    prefixnamemax, firstunitlist, lastunitlist};
}

void restoretablestate(const tablestate &state, bool indexowned) {
  unitindex = state.index;
  unitindexsize = state.indexsize;
  unitcount = state.unitcount;
  unitnamemax = state.unitnamemax;
  prefixnamemax = state.prefixnamemax;
  firstunitlist = state.firstlist;
  lastunitlist = state.lastlist;
  memset(listfirstbytes, 0, sizeof listfirstbytes);
  for (const unitlistentry *entry = firstunitlist; entry; entry = entry->next)
    notelistname(entry->name);
  unitindexowned = indexowned;
}

size_t longestunitname() {
  return unitnamemax;
}

size_t longestprefixname() {
  return prefixnamemax;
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

unitentry *findunit(std::string_view name) {
  if (name.size() > unitnamemax || !unitindexsize)
    return nullptr;
  for (size_t i = indexhash(name) & (unitindexsize - 1); unitindex[i];
       i = (i + 1) & (unitindexsize - 1))
    if (samename(unitindex[i]->name, name))
      return unitindex[i];
  return nullptr;
}

static unsigned long generation = 0;

unsigned long tablegeneration() {
  return generation;
}

void notetablechange() {
  generation++;
}

static const char *const *pendingnames = nullptr;
static size_t pendingcount = 0;
static void (*pendingload)() = nullptr;

void setpendingfunctions(const char *const *names, size_t count, void (*load)()) {
  pendingnames = names;
  pendingcount = count;
  pendingload = load;
}

static bool handingover = false;
static void (*definename)(std::string_view) = nullptr;
static void (*defineall)() = nullptr;
static unsigned long functionorder = 0;

bool handingoverfunctions() {
  return handingover;
}

void setfunctiondefiner(void (*name)(std::string_view), void (*all)()) {
  definename = name;
  defineall = all;
}

unsigned long nextfunctionorder() {
  return ++functionorder;
}

// Hands the image's function lines to the database layer, which may keep
// them to be made one name at a time.
static void handoverpending() {
  if (!pendingload)
    return;
  void (*load)() = pendingload;
  pendingload = nullptr;  // before loading: the definitions look names up
  pendingnames = nullptr;
  pendingcount = 0;
  handingover = true;
  load();
  handingover = false;
}

void loadpendingfunctions() {
  handoverpending();
  if (defineall) {
    void (*all)() = defineall;
    definename = nullptr;  // every earlier definition is made before a later one
    defineall = nullptr;
    all();
  }
}

static bool ispending(std::string_view name) {
  size_t low = 0, high = pendingcount;
  while (low < high) {
    size_t mid = (low + high) / 2;
    int order = name.compare(pendingnames[mid]);
    if (order == 0)
      return true;
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return false;
}

funcentry *findfunction(std::string_view name) {
  if (pendingload && ispending(name))
    handoverpending();
  if (definename)
    definename(name);
  for (funcentry *entry = ftab[firstbytechain(name)]; entry; entry = entry->next)
    if (samename(entry->name, name))
      return entry;
  return nullptr;
}

unitlistentry *findunitlist(std::string_view name) {
  unsigned byte = firstbyte(name);
  if (!(listfirstbytes[byte >> 6] >> (byte & 63) & 1))
    return nullptr;
  for (unitlistentry *entry = firstunitlist; entry; entry = entry->next)
    if (samename(entry->name, name))
      return entry;
  return nullptr;
}

prefixentry *findprefix(std::string_view name) {
  prefixentry *best = nullptr;
  size_t bestlength = 0;
  for (prefixentry *entry = ptab[firstbytechain(name)]; entry; entry = entry->next) {
    size_t length = static_cast<size_t>(entry->length);
    if (length > bestlength && length <= name.size() && !memcmp(name.data(), entry->name, length)) {
      best = entry;
      bestlength = length;
    }
  }
  return best;
}

void insertunit(unitentry *entry) {
  generation++;
  size_t len = strlen(entry->name);
  if (len > unitnamemax)
    unitnamemax = len;
  if (2 * (unitcount + 1) > unitindexsize)
    growindex();
  indexput(unitindex, unitindexsize, entry);
  unitcount++;
  unitentry **chain = &utab[hashname(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertprefix(prefixentry *entry) {
  generation++;
  if (static_cast<size_t>(entry->length) > prefixnamemax)
    prefixnamemax = entry->length;
  prefixentry **chain = &ptab[firstbytechain(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertfunction(funcentry *entry) {
  generation++;
  if (!entry->order)
    entry->order = nextfunctionorder();
  funcentry **place = &ftab[firstbytechain(entry->name)];
  while (*place && (*place)->order > entry->order)
    place = &(*place)->next;
  entry->next = *place;
  *place = entry;
}

void appendunitlist(unitlistentry *entry) {
  generation++;
  entry->next = nullptr;
  notelistname(entry->name);
  if (lastunitlist)
    lastunitlist->next = entry;
  else
    firstunitlist = entry;
  lastunitlist = entry;
}
