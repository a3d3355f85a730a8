// definitions.cc: unit, prefix and unit-list definitions, and the name check
// shared by every kind of definition.
#include "database/definitions.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "common/intern.h"
#include "database/claim.h"
#include "database/diagnostics.h"
#include "database/reader.h"
#include "core/vocabulary.h"

// Names that the built-in functions and operator words keep for themselves.
static const char *const reservednames[] = {
    "sin",   "cos",   "tan",      "csc",   "secant", "cot",  "ln",    "log",
    "exp",   "acos",  "atan",     "asin",  "acsc",   "asecant", "acot", "sqrt",
    "cuberoot", "per", "sinh",    "cosh",  "tanh",   "asinh", "atanh", "acosh",
    "csch",  "sech",  "coth",     "acsch", "acoth",  "asech",
};

// Exact, case-sensitive match; the first letters are compared before strcmp to spare most calls.
static bool listed(const char *name, const char *const *list, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (name[0] == list[i][0] && !strcmp(name, list[i]))
      return true;
  return false;
}

// The check common to units, variables and prefixes. The tests run in order and the first refusal
// ends them, so a name gets one message at most.
int checkunitname(const char *name, int line, const char *file, FILE *errfile) {
  // strcspn gives the index of the first forbidden character, or the length when there is none, so
  // name[bad] is then the terminating null.
  size_t bad = strcspn(name, ",~;+-*/|^)");
  if (name[bad])
    return refuse(errfile,
                  "%s: unit '%s' in units file '%s' on line %d ignored.  It contains "
                  "invalid character '%c'\n",
                  progname, name, file, line, name[bad]);
  // name[0] is tested first because strchr also finds the terminating null, and an empty name
  // would otherwise match.
  if (name[0] && strchr("0123456789.,", name[0]))
    return refuse(errfile,
                  "%s: unit '%s' in units file '%s' on line %d ignored.  It starts with a "
                  "digit\n",
                  progname, name, file, line);
  if (listed(name, reservednames, sizeof reservednames / sizeof *reservednames))
    return refuse(errfile,
                  "%s: redefinition of built-in function '%s' in file '%s' on line %d "
                  "ignored.\n",
                  progname, name, file, line);
  // Only a warning: the name is still accepted and 0 is returned.
  if (iscommandname(name))  // such a unit may be hidden by the command
    diagnose(errfile,
             "%s: unit name '%s' in file '%s' on line %d may be hidden by command with "
             "the same name.\n",
             progname, name, file, line);
  return 0;
}

// A name ending in a digit 2-9, '.' or ',' needs a '_' before the run of
// digits, points and commas that ends it, so that it cannot be read as a
// power of a shorter name.
static bool digitsuffixok(const char *name) {
  // A final 0 or 1 needs no '_', though both count as part of the run once the name ends in
  // another of these characters.
  size_t len = strlen(name);
  if (!len || !strchr(".,23456789", name[len - 1]))
    return true;
  // For "ab_12" the walk passes '2', then at '1' finds '_' before it and accepts. For "ab12" it
  // stops at 'b' and the name is refused.
  for (size_t i = len - 1; i > 0 && strchr("0123456789.,", name[i]); i--)
    if (name[i - 1] == '_')
      return true;
  return false;
}

// 0 when name may name a unit; nonzero after printing why not.
static int checkunitentryname(const char *name, int line, const char *file, FILE *errfile,
                              int allowunderscore) {
  size_t len = strlen(name);
  // allowunderscore lifts the ban on a leading '_' only; a trailing one is refused for variables
  // too. The len test keeps name[len - 1] inside an empty name.
  if ((name[0] == '_' && !allowunderscore) || (len && name[len - 1] == '_'))
    return refuse(errfile, "%s: unit '%s' on line %d of '%s' ignored.  It starts or ends with '_'\n",
                  progname, name, line, file);
  if (!digitsuffixok(name))
    return refuse(errfile, "%s: unit '%s' on line %d of '%s' ignored.  %s\n", progname, name, line,
                  file, errormessages[ERR_DIGITSUFFIX]);
  if (checkunitname(name, line, file, errfile))
    return ERR_FILEERRORS;
  return 0;
}

// The name is checked before the table is touched, so a refused line changes nothing. A new entry
// goes in with a null definition, and the lines after claimentry fill it in just as they overwrite
// an old one, so the last definition wins.
int newunit(database &db, const char *name, const char *definition, int *count, int line,
            const char *file, FILE *errfile, int redefine, int allowunderscore) {
  if (checkunitentryname(name, line, file, errfile, allowunderscore))
    return ERR_FILEERRORS;
  // claimentry reports a redefinition while the entry still holds its old line and file, so these
  // must not be assigned before it.
  unitentry *entry = claimentry(
      db, findunit(db, name),
      [&] {
        unitentry *fresh = new unitentry{intern(db.names, name), nullptr, 0, nullptr, nullptr};
        insertunit(db, fresh);
        return fresh;
      },
      definitionplace{"unit", name, line, file, errfile, redefine}, count);
  entry->definition = intern(db.names, definition);
  entry->line = line;
  // The pointer is kept, not a copy of the text, so the file name must outlive the entry.
  entry->file = file;
  notetablechange(db);
  return 0;
}

// Variables must start with '_', which newunit refuses unless allowunderscore is set. Their texts
// are interned in the context's own pool, not the database's, and redefining one gives no message.
int newvariable(evalcontext &ctx, const char *name, const char *definition) {
  if (name[0] != '_' || checkunitentryname(name, 0, nullptr, nullptr, 1))
    return ERR_FILEERRORS;
  unitentry *entry = findvariable(ctx.variables, name);
  if (!entry) {
    entry = new unitentry{intern(ctx.names, name), nullptr, 0, nullptr, nullptr};
    ctx.variables.entries.push_back(entry);
  }
  entry->definition = intern(ctx.names, definition);
  // Counts a new value for an old variable as well as a new variable.
  ctx.variables.changes++;
  return 0;
}

// Edits name in place: "k-" becomes "k". The '-' must go before checkunitname, which refuses that
// character anywhere in a name.
int newprefix(database &db, char *name, const char *definition, int *count, int line,
              const char *file, FILE *errfile, int redefine) {
  size_t len = strlen(name);
  if (len && name[len - 1] == '-')
    name[--len] = 0;
  if (checkunitname(name, line, file, errfile))
    return ERR_FILEERRORS;
  // Only an entry of exactly this name counts, not a shorter prefix of it.
  prefixentry *found = findprefix(db, name);
  // If "da" is being defined and findprefix returns "d", the lengths 1 and 2 differ, so a new
  // entry is made and "d" keeps its definition.
  if (found && static_cast<size_t>(found->length) != len)
    found = nullptr;
  // Puts back the '-' for the message. The string needs a name of its own because definitionplace
  // keeps only a pointer into it.
  std::string shown = std::string(name) + "-";
  prefixentry *entry = claimentry(
      db, found,
      [&] {
        prefixentry *fresh =
            new prefixentry{static_cast<int>(len), intern(db.names, name), nullptr, 0, nullptr, nullptr};
        insertprefix(db, fresh);
        return fresh;
      },
      definitionplace{"prefix", shown.c_str(), line, file, errfile, redefine}, count);
  entry->definition = intern(db.names, definition);
  entry->line = line;
  entry->file = file;
  notetablechange(db);
  return 0;
}

// A definition without ';' is refused before the table is touched. Unit lists are not counted, and
// redefine is passed as 0, so no '+' can silence their message.
int newalias(database &db, const char *name, const char *definition, int line, const char *file,
             FILE *errfile) {
  if (!strchr(definition, ';'))
    return refuse(errfile, "%s: unit list missing '%c' on line %d of '%s'\n", progname, ';', line,
                  file);
  unitlistentry *entry = claimentry(
      db, findunitlist(db, name),
      [&] {
        unitlistentry *fresh = new unitlistentry{intern(db.names, name), nullptr, nullptr, 0, nullptr};
        appendunitlist(db, fresh);
        return fresh;
      },
      definitionplace{"unit list", name, line, file, errfile, 0}, nullptr);
  entry->definition = intern(db.names, definition);
  entry->line = line;
  entry->file = file;
  notetablechange(db);
  return 0;
}

// claimentry calls this for an existing entry before its caller overwrites it, so oldline and
// oldfile still name the earlier definition.
void noteredefinition(const database &db, const definitionplace &place, int oldline,
                      const char *oldfile) {
  if (db.reportredefinitions && !place.redefine)
    diagnose(place.errfile, "%s: %s '%s' defined on line %d of '%s' is redefined on line %d of '%s'.\n",
             progname, place.kind, place.shown, oldline, oldfile, place.line, place.file);
}
