// tabledefs.cc: piecewise-linear table definition lines
// ("NAME[UNITS] noerror X1 Y1 X2 Y2 ...").
#include "database/functions.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "algebra/database.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/definitions.h"
#include "database/diagnostics.h"
#include "common/intern.h"

static const int POINTSTEP = 20;   // the point storage grows by this many
static const int SHOWNCHARS = 15;  // text shown of a part that cannot be read

// Reads "X Y" pairs from text into points; 0, ERR_FILEERRORS or
// ERR_NOMEMORY.  Only the growth of the points may fail without ending the
// program, so that a huge table stops the reading instead.
static int readpoints(char *text, std::vector<tablepoint> &points,
                      const char *name, int line, const char *file,
                      FILE *errfile) {
  char *pos = text;
  for (;;) {
    char *end;
    double x = strtod(pos, &end);
    if (end == pos || (*end && *end != ' ')) {
      if (!*pos && !points.empty())
        break;
      if (strlen(pos) > static_cast<size_t>(SHOWNCHARS))
        pos[SHOWNCHARS] = 0;
      return refuse(errfile,
                    "%s: cannot parse table definition %s at '%s' on line %d of '%s'\n",
                    progname, name, pos, line, file);
    }
    if (!points.empty() && !(x > points.back().x))
      return refuse(errfile, "%s: points don't increase (%.8g to %.8g) in units file '%s' line %d\n",
                    progname, points.back().x, x, file, line);
    pos = end;
    while (*pos == ' ')
      pos++;
    double y = strtod(pos, &end);
    if (end == pos)
      return refuse(errfile, "%s: missing value after %.8g in units file '%s' line %d\n",
                    progname, x, file, line);
    try {
      if (points.size() == points.capacity())
        points.reserve(points.size() + POINTSTEP);
      points.push_back(tablepoint{x, y});
    } catch (const std::bad_alloc &) {
      reportallocationfailure("(newtable)");
      return ERR_NOMEMORY;
    }
    pos = end;
    while (*pos == ' ' || *pos == ',')
      pos++;
  }
  return 0;
}

int newtable(database &db, char *name, char *definition, int *count, int line,
             const char *file, FILE *errfile, int redefine) {
  if (keepfunctionline(db, 't', name, definition, line, file, errfile, redefine))
    return 0;
  char *open = strchr(name, '[');
  char *close = strchr(name, ']');
  // Anything after the first ']' of the word, a '[' included, is refused.
  bool trailing = close && close[1];
  *open = 0;
  if (checkunitname(name, line, file, errfile))
    return ERR_FILEERRORS;
  if (!close) {
    diagnose(errfile,
               "%s: missing ']' in units file '%s' line %d\n",
              progname, file, line);
    return ERR_FILEERRORS;
  }
  if (trailing) {
    diagnose(errfile,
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

  std::vector<tablepoint> points;
  points.reserve(POINTSTEP);
  int err = readpoints(definition, points, name, line, file, errfile);
  if (err)
    return err;

  funcentry *entry = claimfunction(db, name, count, line, file, errfile, redefine, "unit");
  entry->points = std::move(points);
  entry->tableunits = intern(db.names, units);
  entry->noerror = noerror;
  entry->line = line;
  entry->file = file;
  return 0;
}
