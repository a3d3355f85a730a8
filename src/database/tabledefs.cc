// tabledefs.cc: piecewise-linear table definition lines
// ("NAME[UNITS] noerror X1 Y1 X2 Y2 ...").
#include "database/functions.h"

#include <cstdlib>
#include <cstring>

#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/definitions.h"
#include "driver/settings.h"

static const char TAG[] = "(newtable)";
static const int POINTSTEP = 20;   // the point storage grows by this many
static const int SHOWNCHARS = 15;  // text shown of a part that cannot be read

// Reads "X Y" pairs from text into a new array; 0, ERR_FILEERRORS or
// ERR_NOMEMORY.  Only the growth of the array may fail without ending the
// program, so that a huge table stops the reading instead.
static int readpoints(char *text, tablepoint **result, int *count,
                      const char *name, int line, const char *file,
                      FILE *errfile) {
  int room = POINTSTEP;
  int npoints = 0;
  tablepoint *points =
      static_cast<tablepoint *>(mustalloc(room * sizeof(tablepoint), TAG));
  char *pos = text;
  for (;;) {
    if (npoints == room) {
      room += POINTSTEP;
      tablepoint *grown = static_cast<tablepoint *>(
          realloc(points, room * sizeof(tablepoint)));
      if (!grown) {
        fprintf(stderr, "%s: memory allocation error (newtable)\n", progname);
        free(points);
        return ERR_NOMEMORY;
      }
      points = grown;
    }
    char *end;
    double x = strtod(pos, &end);
    if (end == pos || (*end && *end != ' ')) {
      if (!*pos && npoints > 0)
        break;
      if (strlen(pos) > static_cast<size_t>(SHOWNCHARS))
        pos[SHOWNCHARS] = 0;
      if (errfile)
        fprintf(errfile,
                "%s: cannot parse table definition %s at '%s' on line %d of "
                "'%s'\n",
                progname, name, pos, line, file);
      free(points);
      return ERR_FILEERRORS;
    }
    if (npoints > 0 && !(x > points[npoints - 1].x)) {
      if (errfile)
        fprintf(errfile,
                "%s: points don't increase (%.8g to %.8g) in units file '%s' "
                "line %d\n",
                progname, points[npoints - 1].x, x, file, line);
      free(points);
      return ERR_FILEERRORS;
    }
    pos = end;
    while (*pos == ' ')
      pos++;
    double y = strtod(pos, &end);
    if (end == pos) {
      if (errfile)
        fprintf(errfile,
                "%s: missing value after %.8g in units file '%s' line %d\n",
                progname, x, file, line);
      free(points);
      return ERR_FILEERRORS;
    }
    points[npoints++] = tablepoint{x, y};
    pos = end;
    while (*pos == ' ' || *pos == ',')
      pos++;
  }
  *result = points;
  *count = npoints;
  return 0;
}

int newtable(char *name, char *definition, int *count, int line,
             const char *file, FILE *errfile, int redefine) {
  char *open = strchr(name, '[');
  char *close = strchr(name, ']');
  // Anything after the first ']' of the word, a '[' included, is refused.
  bool trailing = close && close[1];
  *open = 0;
  if (checkunitname(name, line, file, errfile))
    return ERR_FILEERRORS;
  if (!close) {
    if (errfile)
      fprintf(errfile, "%s: missing ']' in units file '%s' line %d\n",
              progname, file, line);
    return ERR_FILEERRORS;
  }
  if (trailing) {
    if (errfile)
      fprintf(errfile,
              "%s: unexpected characters after ']' in units file '%s' line %d\n",
              progname, file, line);
    return ERR_FILEERRORS;
  }
  *close = 0;
  const char *units = open + 1;

  int noerror = 0;
  if (!strncmp(definition, "noerror ", 8)) {
    noerror = 1;
    definition += 8;
    trimspaces(definition);
  }

  tablepoint *points;
  int npoints;
  int err = readpoints(definition, &points, &npoints, name, line, file,
                       errfile);
  if (err)
    return err;

  funcentry *entry = findfunction(name);
  if (entry) {
    if (settings.check && errfile && !redefine)
      fprintf(errfile,
              "%s: unit '%s' defined on line %d of '%s' is redefined on line "
              "%d of '%s'.\n",
              progname, name, entry->line, entry->file, line, file);
    clearfuncentry(entry);
  } else {
    entry = static_cast<funcentry *>(mustalloc(sizeof(funcentry), TAG));
    *entry = funcentry{};
    entry->name = dupstr(name, TAG);
    insertfunction(entry);
    if (count)
      (*count)++;
  }
  entry->points = points;
  entry->npoints = npoints;
  entry->tableunits = dupstr(units, TAG);
  entry->noerror = noerror;
  entry->line = line;
  entry->file = file;
  return 0;
}
