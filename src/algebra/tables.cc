// tables.cc: the four process-wide name tables and their exact lookups.
#include "algebra/tables.h"

#include <cstring>

unitentry *utab[HASHSIZE];
prefixentry *ptab[PREFIXTABSIZE];
funcentry *ftab[FUNCTABSIZE];
unitlistentry *firstunitlist;
static unitlistentry *lastunitlist;

int hashname(const char *name) {
  unsigned h = 0;
  for (const char *p = name; *p; p++)
    h = h * 31 + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(*p)));
  return static_cast<int>(h % HASHSIZE);
}

unitentry *findunit(const char *name) {
  for (unitentry *entry = utab[hashname(name)]; entry; entry = entry->next)
    if (!strcmp(entry->name, name))
      return entry;
  return nullptr;
}

funcentry *findfunction(const char *name) {
  for (funcentry *entry = ftab[firstbytechain(name)]; entry; entry = entry->next)
    if (!strcmp(entry->name, name))
      return entry;
  return nullptr;
}

unitlistentry *findunitlist(const char *name) {
  for (unitlistentry *entry = firstunitlist; entry; entry = entry->next)
    if (!strcmp(entry->name, name))
      return entry;
  return nullptr;
}

prefixentry *findprefix(const char *name) {
  prefixentry *best = nullptr;
  int bestlength = 0;
  for (prefixentry *entry = ptab[firstbytechain(name)]; entry; entry = entry->next)
    if (entry->length > bestlength && !strncmp(name, entry->name, entry->length)) {
      best = entry;
      bestlength = entry->length;
    }
  return best;
}

void insertunit(unitentry *entry) {
  unitentry **chain = &utab[hashname(entry->name)];
  entry->next = *chain;
  *chain = entry;
}

void insertprefix(prefixentry *entry) {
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
