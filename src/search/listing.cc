// listing.cc: sorted listings of names from the database: the units
// conformable to a value, the names containing a text, the runtime
// variables, or every name.
#include "search/listing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/reduce.h"
#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "output/pager.h"
#include "output/session.h"
#include "env/textwidth.h"
#include "expr/grammar.h"

namespace {

// Gathers names from the unit table, runtime variables, functions and unit lists, then sorts and
// prints them. One mode, chosen once from the arguments, decides what addtolist keeps. Entries
// only borrow their texts from the database, so nothing may change it until the printing is done.
enum listingmode { LIST_CONFORMABLE, LIST_SEARCH, LIST_VARIABLES, LIST_ALL };

// One line of a listing; neither text is owned.
struct matchentry {
  const char *name;
  const char *text;
};

struct listing {
  matchentry *entries;
  int count;
  int room;
  int namewidth;
};

const int LISTINGSTEP = 100;

bool conformablewith(const session &sess, const unitvalue *match, const char *text) {
  unitvalue scratch;
  // The steps run in this order and stop at the first failure, so a text that does not parse or
  // reduce simply counts as not conformable. scratch is released on either outcome.
  bool ok = !parseexpression(sessioncontext(sess), &scratch, text, nullptr, nullptr) &&
            !normalizeunit(sessioncontext(sess), &scratch) &&
            conformable(sess.context->db, &scratch, match);
  releaseunit(&scratch);
  return ok;
}

// Decides whether one entry belongs to the listing and appends it.
void addtolist(const session &sess, const unitvalue *match, const char *searchtext,
               const char *name, const char *evaluated, const char *shown, listing *list,
               listingmode mode) {
  switch (mode) {
    case LIST_CONFORMABLE:
      // Entries without a text to evaluate, such as functions with no inverse units, never appear
      // in a conformable listing.
      if (!evaluated || !conformablewith(sess, match, evaluated))
        return;
      break;
    case LIST_SEARCH:
      // A null searchtext acts as the empty text, which strstr finds in every name.
      if (!strstr(name, searchtext ? searchtext : ""))
        return;
      break;
    case LIST_VARIABLES:
      if (name[0] != '_')
        return;
      break;
    case LIST_ALL:
      break;
  }
  // Grows by a fixed step: the 101st entry finds count and room both 100 and raises room to 200.
  if (list->count == list->room) {
    list->room += LISTINGSTEP;
    matchentry *grown =
        static_cast<matchentry *>(realloc(list->entries, list->room * sizeof(matchentry)));
    if (!grown)
      allocationfailure("(addtolist)");
    list->entries = grown;
  }
  // Only name and shown are kept, never evaluated, so a caller may free the latter at once. A '!'
  // anywhere in shown marks a primitive unit.
  list->entries[list->count++] = {name, strchr(shown, '!') ? "<primitive unit>" : shown};
  int width = strwidth(name);
  if (width > list->namewidth)
    list->namewidth = width;
}

}  // namespace

void tryallunits(const session &sess, const unitvalue *match, const char *searchtext) {
  listunits(sess, nullptr, match, searchtext, nullptr);
}

void listunits(const session &sess, FILE *dest, const unitvalue *match, const char *searchtext,
               std::vector<listedname> *names) {
  listingmode mode;
  // The order matters: a value to match wins over any searchtext, and "." and "_" must be
  // recognised before the plain substring search.
  if (match)
    mode = LIST_CONFORMABLE;
  else if ((sess.settings.run.listunits && !searchtext) || (searchtext && !strcmp(searchtext, ".")))
    mode = LIST_ALL;
  else if (searchtext && !strcmp(searchtext, "_"))
    mode = LIST_VARIABLES;
  else
    mode = LIST_SEARCH;

  listing list{static_cast<matchentry *>(mustalloc(LISTINGSTEP * sizeof(matchentry), "(tryallunits)")),
               0, LISTINGSTEP, 0};
  for (unitentry *chain : sess.context->db.utab)
    for (unitentry *unit = chain; unit; unit = unit->next)
      addtolist(sess, match, searchtext, unit->name, unit->name, unit->definition, &list, mode);
  for (unitentry *unit : sess.context->variables.entries)
    addtolist(sess, match, searchtext, unit->name, unit->name, unit->definition, &list, mode);
  loadpendingfunctions(sess.context->db);
  for (funcentry *chain : sess.context->db.ftab)
    for (funcentry *fn = chain; fn; fn = fn->next) {
      // A table is tested through the units of its result, another function through its first
      // inverse unit.
      if (fn->istable())
        addtolist(sess, match, searchtext, fn->name, fn->tableunits, "<piecewise linear>", &list,
                  mode);
      else
        addtolist(sess, match, searchtext, fn->name,
                  fn->inverse.units.empty() ? nullptr : fn->inverse.units[0], "<nonlinear>", &list,
                  mode);
    }
  for (unitlistentry *entry = sess.context->db.firstunitlist; entry; entry = entry->next) {
    // A unit list is tested by its first member alone: "ft;in" gives "ft". Without a ';' the whole
    // definition is copied.
    char *first = dupnstr(entry->definition, strcspn(entry->definition, ";"), "(tryallunits)");
    addtolist(sess, match, searchtext, entry->name, first, entry->definition, &list, mode);
    free(first);
  }

  // Byte order, so ASCII capitals come before small letters.
  std::sort(list.entries, list.entries + list.count,
            [](const matchentry &a, const matchentry &b) { return strcmp(a.name, b.name) < 0; });
  if (list.count == 0)
    fprintf(dest ? dest : stdout, "%s\n",
            mode == LIST_VARIABLES ? "No runtime variables assigned." : "No matching units found.");
  FILE *out = dest ? dest : sess.settings.run.listunits ? stdout : openpager(sess, list.count);
  for (int i = 0; i < list.count; i++) {
    // Receives copies, which stay valid after the entries are freed.
    if (names)
      names->push_back({list.entries[i].name, squeezeblanks(list.entries[i].text)});
    fputs(list.entries[i].name, out);
    if (sess.settings.display.verbose > 0 || sess.interactive) {
      // The bound is inclusive, leaving one blank after the longest name: with namewidth 6, a name
      // 3 columns wide gets 4 blanks.
      for (int pad = strwidth(list.entries[i].name); pad <= list.namewidth; pad++)
        putc(' ', out);
      fputs(squeezeblanks(list.entries[i].text).c_str(), out);
    }
    putc('\n', out);
  }
  if (!dest)
    closepager(out);
  free(list.entries);
}
