// tables.cc: the four process-wide name tables and their exact lookups.
#include "algebra/tables.h"

#include <cstring>

unitentry *utab[HASHSIZE];
prefixentry *ptab[PREFIXTABSIZE];
funcentry *ftab[FUNCTABSIZE];
unitlistentry *firstunitlist;
static unitlistentry *lastunitlist;
static size_t unitnamemax = 0;
static size_t prefixnamemax = 0;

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

static bool samename(const char *entryname, std::string_view name) {
  return !strncmp(entryname, name.data(), name.size()) && !entryname[name.size()];
}

unitentry *findunit(std::string_view name) {
  if (name.size() > unitnamemax)
    return nullptr;
  for (unitentry *entry = utab[hashname(name)]; entry; entry = entry->next)
    if (samename(entry->name, name))
      return entry;
  return nullptr;
}

funcentry *findfunction(std::string_view name) {
  for (funcentry *entry = ftab[firstbytechain(name)]; entry; entry = entry->next)
    if (samename(entry->name, name))
      return entry;
  return nullptr;
}

unitlistentry *findunitlist(std::string_view name) {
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
  size_t len = strlen(entry->name);
  if (len > unitnamemax)
    unitnamemax = len;
  unitentry **chain = &utab[hashname(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertprefix(prefixentry *entry) {
  if (static_cast<size_t>(entry->length) > prefixnamemax)
    prefixnamemax = entry->length;
  prefixentry **chain = &ptab[firstbytechain(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertfunction(funcentry *entry) {
  funcentry **chain = &ftab[firstbytechain(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void appendunitlist(unitlistentry *entry) {
  entry->next = nullptr;
  if (lastunitlist)
    lastunitlist->next = entry;
  else
    firstunitlist = entry;
  lastunitlist = entry;
}
