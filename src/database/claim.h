// claim.h: the one find-or-create path of every kind of definition: an
// existing entry is reused in its place (with the redefinition message under
// the database check), a missing one is made and counted.
#pragma once

#include <cstdio>

struct database;

struct definitionplace {
  const char *kind;  // "unit", "prefix", "unit list", "function"
  const char *shown; // the name as the message shows it ("k-" for a prefix)
  int line;
  const char *file;
  FILE *errfile;
  int redefine;      // a leading '+': no message
};

// The redefinition message, when the database check is on and redefine is 0.
void noteredefinition(const database &db, const definitionplace &place, int oldline,
                      const char *oldfile);

// found when there is one (after noteredefinition), else make()'s new entry,
// counted in *count when count is given.
template <class entry, class maker>
entry *claimentry(const database &db, entry *found, maker make, const definitionplace &place,
                  int *count) {
  if (found) {
    noteredefinition(db, place, found->line, found->file);
    return found;
  }
  entry *fresh = make();
  if (count)
    (*count)++;
  return fresh;
}
