// funcdefs.cc: function definition lines ("NAME(PARAMS) KEYWORDS FORWARD ;
// INVERSE"), copy definitions, and the copying and releasing of directions.
#include "database/functions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "algebra/database.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/definitions.h"
#include "database/claim.h"
#include "database/diagnostics.h"
#include "common/intern.h"

// Turns a function definition line into a funcentry. newfunction separates the name from the
// parameter list, and definefunction either copies another function, when the list is empty, or
// reads parameters, keywords and expressions into a funcparts. Parsing works in place: separators
// in the caller's text are overwritten with 0 and the parts point into it, so what is kept gets
// interned. claimfunction empties an existing entry, and is therefore called only once the line
// has passed its checks; a refused line leaves the earlier definition as it was.
static const char NEWTAG[] = "(newfunction)";

// Used where no domain or range is given. Both ends are infinite, so hasscaledend is false for it
// and the definition needs no units.
static interval defaultinterval() {
  return interval{-HUGE_VAL, HUGE_VAL, 1, 1};
}

static char *skipspaces(char *text) {
  while (*text == ' ')
    text++;
  return text;
}

// Bounds of text[0, len) without its leading and trailing spaces.
static void trimmedspan(const char *text, size_t len, const char **start,
                        int *width) {
  // The text is left unchanged, because the span lies inside a longer line that is still being
  // parsed. The width is an int for use with "%.*s": for " ab " and length 4, start is at 'a' and
  // width is 2. A span of spaces alone gives width 0.
  while (len > 0 && *text == ' ') {
    text++;
    len--;
  }
  while (len > 0 && text[len - 1] == ' ')
    len--;
  *start = text;
  *width = static_cast<int>(len);
}

static bool isblankspan(const char *text, const char *end) {
  for (; text < end; text++)
    if (*text != ' ')
      return false;
  return true;
}

// An end of an interval that is neither infinite nor 0 needs units to mean
// anything.
static bool hasscaledend(const interval &range) {
  // Zero and infinity are the same in whatever unit, so "[0,)" passes without units while "[0,5]"
  // does not.
  return (std::isfinite(range.min) && range.min != 0) ||
         (std::isfinite(range.max) && range.max != 0);
}


// The entry to fill for name: the existing one emptied, or a new one at the
// head of its chain.
funcentry *claimfunction(database &db, const char *name, int *count, int line, const char *file,
                         FILE *errfile, int redefine, const char *kind) {
  // Remembered apart from entry, since claimentry returns an entry in both cases and only one that
  // existed before has old contents to clear.
  funcentry *found = findfunction(db, name);
  funcentry *entry = claimentry(
      db, found,
      [&] {
        funcentry *fresh = new funcentry;
        fresh->name = intern(db.names, name);
        fresh->order = keptfunctionorder(db);
        insertfunction(db, fresh);
        return fresh;
      },
      definitionplace{kind, name, line, file, errfile, redefine}, count);
  if (found)
    clearfuncentry(entry);
  notetablechange(db);
  return entry;
}

// Name, order, line, file and noerror are left alone. definefunction and copyfunction write the
// last three themselves after claiming the entry.
void clearfuncentry(funcentry *entry) {
  entry->points.clear();
  entry->tableunits = nullptr;
  entry->forward = functype{};
  entry->inverse = functype{};
}

// Reads "[UNITS;OUT]" and returns the position after ']', or null when refused. The results point
// into text. With two parameters, "[m,*] x*y" sets units[0] to "m" and units[1] to null, and
// returns " x*y". Slots beyond the entries given are not written, so the caller must have set them
// to null.
char *parsefuncunits(int nparams, char *text, char **units, char **out,
                     const char *name, int line, const char *file,
                     FILE *errfile) {
  char *open = strchr(text, '[');
  if (!open) {
    diagnose(errfile,
               "%s: expecting '[' in definition of '%s' in '%s' line %d\n",
              progname, name, file, line);
    return nullptr;
  }
  // strchr finds a '[' however far along the line, so what lies between the keyword and the
  // bracket has to be checked.
  if (!isblankspan(text, open)) {
    const char *start;
    int width;
    trimmedspan(text, open - text, &start, &width);
    diagnose(errfile,
               "%s: unexpected characters (%.*s) before [ in definition of "
              "'%s' in '%s' line %d\n",
              progname, width, start, name, file, line);
    return nullptr;
  }
  char *list = open + 1;
  char *close = strchr(list, ']');
  if (!close) {
    diagnose(errfile,
               "%s: expecting ']' in definition of '%s' in '%s' line %d\n",
              progname, name, file, line);
    return nullptr;
  }
  *close = 0;

  *out = nullptr;
  // The ']' is already 0, so this sees a ';' within the brackets only, and not the one that
  // separates forward and inverse expressions.
  char *semicolon = strchr(list, ';');
  if (semicolon) {
    *semicolon = 0;
    char *outtext = semicolon + 1;
    if (strchr(outtext, ',')) {
      diagnose(errfile,
                 "%s: definition of units for output of function '%s' has too "
                "many entries in '%s' line %d\n",
                progname, name, file, line);
      return nullptr;
    }
    if (strcmp(outtext, "*"))
      *out = outtext;  // stored as written; an empty OUT still counts
  }

  char *pieces[MAXFUNCPARAMS];
  int npieces = 0;
  char *piece = list;
  for (;;) {
    char *comma = strchr(piece, ',');
    // Refuses a trailing comma, as in "[m,]".
    if (comma && !comma[1]) {
      diagnose(errfile,
                 "%s: bad function definition of '%s' in '%s' line %d\n",
                progname, name, file, line);
      return nullptr;
    }
    // Checked before the store below. splitparams limits nparams to MAXFUNCPARAMS, so this also
    // keeps pieces within its bounds.
    if (npieces == nparams) {
      diagnose(errfile,
                 "%s: definition of function '%s' has too many units in '%s' "
                "line %d\n",
                progname, name, file, line);
      return nullptr;
    }
    pieces[npieces++] = piece;
    if (!comma)
      break;
    *comma = 0;
    piece = comma + 1;
  }
  for (int i = 0; i < npieces; i++) {
    trimspaces(pieces[i]);
    // Only "*" means no units. An empty entry, as from "[]", stays an empty string, and so counts
    // as units given when definefunction checks the domains.
    units[i] = strcmp(pieces[i], "*") ? pieces[i] : nullptr;
  }
  return close + 1;
}

// Reads one end of an interval; false when the text is not a number in full.
static bool readend(const char *text, double infinite, double *value) {
  // An end left out is unbounded: "[0,)" has no upper limit.
  if (!*text) {
    *value = infinite;
    return true;
  }
  char *end;
  *value = strtod(text, &end);
  // The first test refuses text that has no number at its start, such as "x", the second one with
  // something left over, such as "5x".
  return end != text && !*end;
}

// Reads one interval and returns where parsing goes on, even after an error, so that the caller
// can go on to report more. "[0,5) x" gives min 0, max 5, minopen false, maxopen true, and returns
// " x". After an error result may be only partly set; the caller must refuse the definition when
// *errcount is not 0.
char *parseinterval(char *text, interval *result, const char *name, int line,
                    const char *file, FILE *errfile, int *errcount,
                    const char *keyword) {
  char *open = strpbrk(text, "[(");
  if (!open) {
    diagnose(errfile,
               "%s: expecting '[' or '(' after '%s' in definition of '%s' in "
              "'%s' line %d\n",
              progname, keyword, name, file, line);
    (*errcount)++;
    return text;
  }
  result->minopen = *open == '(';
  if (!isblankspan(text, open)) {
    const char *start;
    int width;
    trimmedspan(text, open - text, &start, &width);
    diagnose(errfile,
               "%s: unexpected characters (%.*s) before '%c' in definition of "
              "'%s' in '%s' line %d\n",
              progname, width, start, *open, name, file, line);
    (*errcount)++;
  }
  char *close = strpbrk(open + 1, "])");
  if (!close) {
    diagnose(errfile,
               "%s: expecting ']' or ')' after '%s' in definition of '%s' in "
              "'%s' line %d\n",
              progname, keyword, name, file, line);
    (*errcount)++;
    return open + 1;
  }
  result->maxopen = *close == ')';
  // The search stops at the closing bracket. In "[1],[2,3]" the comma after the first ']'
  // separates two intervals and must not be taken for the one missing inside.
  char *comma = static_cast<char *>(memchr(open + 1, ',', close - open - 1));
  if (!comma) {
    diagnose(errfile,
               "%s: interval missing its comma in definition of '%s' in '%s' "
              "line %d\n",
              progname, name, file, line);
    (*errcount)++;
    return close + 1;
  }
  *comma = 0;
  *close = 0;  // the caller continues after it, so the bracket may go
  char *lower = open + 1;
  char *upper = comma + 1;
  trimspaces(lower);
  trimspaces(upper);
  bool lowerok = readend(lower, -HUGE_VAL, &result->min);
  bool upperok = readend(upper, HUGE_VAL, &result->max);
  const char *bad[2] = {lowerok ? nullptr : lower, upperok ? nullptr : upper};
  for (const char *end : bad)
    if (end)
      diagnose(errfile,
              "%s: malformed number '%s' in interval after '%s' in definition "
              "of '%s' in '%s' line %d\n",
              progname, end, keyword, name, file, line);
  // Two bad ends print two messages but count as one error; the count is only ever compared with
  // 0.
  if (!lowerok || !upperok)
    (*errcount)++;
  // Skipped after an earlier error in the same definition, when the ends may mean nothing. Equal
  // ends are refused even when both are closed, as in "[5,5]". Writing the test as a negation also
  // refuses a NaN, which strtod can return and which compares false with everything.
  if (*errcount == 0 && !(result->min < result->max)) {
    diagnose(errfile,
               "%s: second endpoint for interval must be greater than the "
              "first\n       in definition of '%s' in '%s' line %d\n",
              progname, name, file, line);
    (*errcount)++;
  }
  return close + 1;
}

int copyfunction(database &db, char *name, char *other, int *count, int line,
                 const char *file, FILE *errfile, int redefine) {
  if (checkunitname(name, line, file, errfile))
    return ERR_FILEERRORS;
  trimspaces(other);
  size_t len = strlen(other);
  // Lets the source be written "sin()" as well as "sin". The length test keeps a bare "()" from
  // being cut down to an empty name.
  if (len >= 3 && !strcmp(other + len - 2, "()"))
    other[len - 2] = 0;
  funcentry *source = findfunction(db, other);
  if (!source) {
    // Picks the message: a space or operator shows that an expression was written where a function
    // name belongs, as in "f() x+1". Otherwise the name is reported as not defined.
    if (strpbrk(other, " ;][()+*/-^"))
      return refuse(errfile, "%s: bad function definition of '%s' in '%s' line %d\n",
                    progname, name, file, line);
    diagnose(errfile,
              "%s: bad definition for '%s' in '%s' line %d, function '%s' not "
              "defined\n",
              progname, name, file, line, other);
    return ERR_FILEERRORS;
  }
  if (!strcmp(source->name, name)) {
    // A copy of itself would copy what is being released: keep it as it is.
    noteredefinition(db, definitionplace{"function", name, line, file, errfile, redefine},
                     source->line, source->file);
    return 0;
  }
  // Source and entry are known to differ here, so emptying the entry does not touch what is copied
  // below.
  funcentry *entry = claimfunction(db, name, count, line, file, errfile, redefine, "function");
  entry->line = line;
  entry->file = file;
  entry->noerror = source->noerror;
  // The directions are copied as they stand now; redefining the source later does not change this
  // function.
  entry->points = source->points;
  entry->tableunits = source->tableunits;
  entry->forward = source->forward;
  // If the source has an inverse, its parameter keeps the source's name, because the copied
  // expression uses that name. A copy g of "f(x) 2 x ; f / 2" still has an inverse in terms of f.
  entry->inverse = source->inverse;
  return 0;
}

// What the keywords of a definition give before its expressions.
struct funcparts {
  int nparams;
  char *params[MAXFUNCPARAMS];
  char *units[MAXFUNCPARAMS];
  interval domains[MAXFUNCPARAMS];
  char *out;
  interval range;
  int noerror;
};

// Splits list into trimmed parameter names; 0 or ERR_FILEERRORS.
static int splitparams(char *list, funcparts *parts, const char *name, int line,
                       const char *file, FILE *errfile) {
  parts->nparams = 0;
  char *piece = list;
  for (;;) {
    char *comma = strchr(piece, ',');
    // There is room for this store: the loop returns below before it could come round with the
    // array full. Exactly MAXFUNCPARAMS parameters are accepted, since the limit is tested only
    // when another comma follows.
    parts->params[parts->nparams++] = piece;
    if (!comma)
      break;
    if (!comma[1]) {
      diagnose(errfile,
                 "%s: bad function definition of '%s' in '%s' line %d\n",
                progname, name, file, line);
      return ERR_FILEERRORS;
    }
    if (parts->nparams == MAXFUNCPARAMS) {
      diagnose(errfile,
                 "%s: definition of function '%s' has too many parameters in "
                "'%s' line %d\n",
                progname, name, file, line);
      return ERR_FILEERRORS;
    }
    *comma = 0;
    piece = comma + 1;
  }
  for (int i = 0; i < parts->nparams; i++) {
    char *param = parts->params[i];
    trimspaces(param);
    if (strchr(param, ' ')) {
      diagnose(errfile,
                 "%s: function '%s' has a parameter '%s' whose name contains "
                "white space in '%s' line %d\n",
                progname, name, param, file, line);
      return ERR_FILEERRORS;
    }
    // Reached by an empty name between commas, as in "x,,y"; a trailing comma was refused in the
    // loop above.
    if (!*param) {
      diagnose(errfile,
                 "%s: missing parameter in function definition of '%s' in '%s' "
                "line %d\n",
                progname, name, file, line);
      return ERR_FILEERRORS;
    }
  }
  return 0;
}

// The values index the keywords table below, so both must stay in the same order. KEY_NONE comes
// last and serves as their number.
enum { KEY_UNITS, KEY_DOMAIN, KEY_RANGE, KEY_NOERROR, KEY_NONE };

// The space is part of "noerror ", so an expression beginning with a longer word, such as
// "noerrorx", is not taken for the keyword.
static const char *const keywords[] = {"units=", "domain=", "range=",
                                       "noerror "};

static int keywordat(const char *text) {
  for (int key = KEY_UNITS; key < KEY_NONE; key++)
    if (!strncmp(text, keywords[key], strlen(keywords[key])))
      return key;
  return KEY_NONE;
}

// Consumes the keywords at the start of *text into parts; 0 or ERR_FILEERRORS.
// Interval errors are only counted in *errcount, so that every one of them
// is reported before the definition is refused.
static int readkeywords(char **text, funcparts *parts, int *errcount,
                        const char *name, int line, const char *file,
                        FILE *errfile) {
  int seen[KEY_NONE] = {};
  char *pos = *text;
  int key;
  // Keywords may come in whatever order; the first text that is not one is where the expressions
  // begin.
  while ((key = keywordat(pos)) != KEY_NONE) {
    const char *keyword = keywords[key];
    pos += strlen(keyword);
    // Handled apart because the keyword has already consumed its space, which the check at the end
    // of the loop would look for. It may be repeated without complaint.
    if (key == KEY_NOERROR) {
      parts->noerror = 1;
      pos = skipspaces(pos);
      continue;
    }
    if (seen[key]) {
      diagnose(errfile,
                 "%s: keyword '%s' repeated in definition of '%s' on line %d of "
                "'%s'.\n",
                progname, keyword, name, line, file);
      return ERR_FILEERRORS;
    }
    seen[key] = 1;
    if (key == KEY_UNITS) {
      pos = parsefuncunits(parts->nparams, pos, parts->units, &parts->out, name,
                           line, file, errfile);
      if (!pos)
        return ERR_FILEERRORS;
      // An output unit serves the inverse direction, which a function of several parameters cannot
      // have. "[m,s;*]" passes, since "*" leaves out null.
      if (parts->out && parts->nparams > 1) {
        diagnose(errfile,
                   "%s: 'units=' specification for multivariate function '%s' "
                  "has inverse dimensions on line %d of '%s'.\n",
                  progname, name, line, file);
        return ERR_FILEERRORS;
      }
    } else if (key == KEY_RANGE) {
      if (parts->nparams > 1) {
        diagnose(errfile,
                   "%s: range given in definition of multivariate function '%s' "
                  "on line %d of '%s'.\n",
                  progname, name, line, file);
        return ERR_FILEERRORS;
      }
      pos = parseinterval(pos, &parts->range, name, line, file, errfile,
                          errcount, keyword);
    } else {
      pos = parseinterval(pos, &parts->domains[0], name, line, file, errfile,
                          errcount, keyword);
      // Intervals after the first may follow a comma or come directly: "[0,1],[0,2]" and
      // "[0,1][0,2]" read the same. A space ends the list, so an expression that starts with '('
      // is not mistaken for another interval. Parameters without an interval keep the default one.
      for (int next = 1; *pos == ',' || *pos == '[' || *pos == '('; next++) {
        if (*pos == ',')
          pos++;
        if (next == parts->nparams) {
          diagnose(errfile,
                     "%s: definition of function '%s' has too many intervals in "
                    "domain in '%s' line %d\n",
                    progname, name, file, line);
          return ERR_FILEERRORS;
        }
        pos = parseinterval(pos, &parts->domains[next], name, line, file,
                            errfile, errcount, keyword);
      }
    }
    if (*pos != ' ') {
      diagnose(errfile,
                 "%s: unexpected character '%c' after '%s' specification given "
                "in\n       definition of '%s' on line %d of '%s'.\n",
                progname, *pos, keyword, name, line, file);
      return ERR_FILEERRORS;
    }
    pos = skipspaces(pos);
  }
  *text = pos;
  return 0;
}

// Everything after the parameter list has been found: the parameters, the
// keywords and the expressions, then the entry.
static int definefunction(database &db, char *name, char *list, char *definition, int *count,
                          int line, const char *file, FILE *errfile,
                          int redefine) {
  // Trimmed first so that "f( )" counts as an empty list and takes the copy path, just like "f()".
  trimspaces(list);
  if (!*list)
    return copyfunction(db, name, definition, count, line, file, errfile,
                        redefine);

  // Zeroing makes the units and out null, but would leave each interval as 0 to 0, hence the
  // defaults set below.
  funcparts parts{};
  if (splitparams(list, &parts, name, line, file, errfile))
    return ERR_FILEERRORS;
  for (int i = 0; i < MAXFUNCPARAMS; i++)
    parts.domains[i] = defaultinterval();
  parts.range = defaultinterval();

  int errcount = 0;
  if (readkeywords(&definition, &parts, &errcount, name, line, file, errfile))
    return ERR_FILEERRORS;
  // Kept apart from the return above: readkeywords succeeds even when intervals were bad, and
  // leaves it to this count to refuse the line.
  if (errcount)
    return ERR_FILEERRORS;
  if (!*definition) {
    diagnose(errfile,
               "%s: function '%s' lacks a definition at line %d of '%s'\n",
              progname, name, line, file);
    return ERR_FILEERRORS;
  }
  // A leading '[' is taken for a unit list or interval whose keyword was left out, not for the
  // start of an expression.
  if (*definition == '[') {
    diagnose(errfile,
               "%s: function '%s' missing keyword before '[' on line %d of "
              "'%s'\n",
              progname, name, line, file);
    return ERR_FILEERRORS;
  }
  for (int i = 0; i < parts.nparams; i++)
    if (!parts.units[i] && hasscaledend(parts.domains[i])) {
      diagnose(errfile,
                 "%s: function '%s' defined on line %d of '%s' has domain "
                "interval without corresponding units.\n",
                progname, name, line, file);
      return ERR_FILEERRORS;
    }
  if (!parts.out && hasscaledend(parts.range)) {
    diagnose(errfile,
               "%s: function '%s' defined on line %d of '%s' has range with no "
              "units.\n",
              progname, name, line, file);
    return ERR_FILEERRORS;
  }
  // The first ';' divides the expressions: "2 x ; f / 2" gives forward "2 x" and inverse "f / 2"
  // once both are trimmed.
  char *inverse = strchr(definition, ';');
  if (inverse) {
    if (parts.nparams > 1) {
      diagnose(errfile,
                 "%s: multivariate function '%s' has an inverse on line %d of "
                "'%s'.\n",
                progname, name, line, file);
      return ERR_FILEERRORS;
    }
    *inverse++ = 0;
    trimspaces(inverse);
  }
  trimspaces(definition);

  // Must come after the last refusal, because it empties an existing entry. Nothing below returns
  // an error.
  funcentry *entry = claimfunction(db, name, count, line, file, errfile, redefine, "function");
  entry->noerror = parts.noerror;
  entry->line = line;
  entry->file = file;

  functype *forward = &entry->forward;
  int n = parts.nparams;
  forward->nparams = n;
  for (int i = 0; i < n; i++) {
    // Interned because the parts point into the line's text, or into the joined list that
    // newfunction frees as soon as this returns.
    forward->params.push_back(intern(db.names, parts.params[i]));
    forward->units.push_back(parts.units[i] ? intern(db.names, parts.units[i]) : nullptr);
    forward->domains.push_back(parts.domains[i]);
  }
  forward->definition = intern(db.names, definition);

  functype *back = &entry->inverse;
  back->nparams = 1;
  // Output units and range are stored even without an inverse, since they also describe the
  // forward result. A missing inverse shows in the absent parameter and definition.
  back->units.push_back(parts.out ? intern(db.names, parts.out) : nullptr);
  back->domains.push_back(parts.range);
  if (inverse) {
    // The inverse takes the function's own name as its parameter: in "f(x) 2 x ; f / 2", f stands
    // for the value to be inverted.
    back->params.push_back(entry->name);
    back->definition = intern(db.names, inverse);
  }
  return 0;
}

// Expects name to be the first word of the line, holding a '(', and definition the rest; both are
// modified. A parameter list with spaces is split between them: "f(x, y) x*y" arrives as "f(x,"
// and "y) x*y".
int newfunction(database &db, char *name, char *definition, int *count, int line,
                const char *file, FILE *errfile, int redefine) {
  // Comes first because it needs the line whole, before the '(' is overwritten. When it returns
  // nonzero, nothing more is done here and the line counts as accepted.
  if (keepfunctionline(db, 'f', name, definition, line, file, errfile, redefine))
    return 0;
  // Cutting at this '(' would leave an empty name.
  if (*name == '(') {
    diagnose(errfile,
               "%s: unit '%s' on line %d of '%s' ignored.  It starts with a '('\n",
              progname, name, line, file);
    return ERR_FILEERRORS;
  }
  char *open = strchr(name, '(');
  *open = 0;
  char *list = open + 1;
  if (checkunitname(name, line, file, errfile))
    return ERR_FILEERRORS;

  char *close = strchr(list, ')');
  if (close) {
    if (close[1]) {
      diagnose(errfile,
                 "%s: extra characters '%s' after parameter list in function "
                "definition of '%s' in '%s' line %d\n",
                progname, close + 1, name, file, line);
      return ERR_FILEERRORS;
    }
    *close = 0;
    return definefunction(db, name, list, definition, count, line, file, errfile,
                          redefine);
  }

  // The list holds a space, so it continues in the definition text.
  close = strchr(definition, ')');
  if (!close) {
    diagnose(errfile,
               "%s: no ')' character after parameters for function definition "
              "of '%s' in '%s' line %d\n",
              progname, name, file, line);
    return ERR_FILEERRORS;
  }
  // A ')' at the very end of the text is refused here too, as no expression follows it.
  if (close[1] != ' ') {
    diagnose(errfile,
               "%s: extra characters '%s' after parameter list in function "
              "definition of '%s' in '%s' line %d\n",
              progname, close + 1, name, file, line);
    return ERR_FILEERRORS;
  }
  size_t headlen = strlen(list);
  size_t taillen = close - definition;
  // The two extra bytes are for the space and the final 0. With list "x," and definition "y) x*y"
  // the lengths are 2 and 1, and the 5 bytes hold "x, y".
  char *joined = static_cast<char *>(mustalloc(headlen + taillen + 2, NEWTAG));
  memcpy(joined, list, headlen);
  joined[headlen] = ' ';
  memcpy(joined + headlen + 1, definition, taillen);
  joined[headlen + 1 + taillen] = 0;
  int err = definefunction(db, name, joined, skipspaces(close + 1), count, line,
                           file, errfile, redefine);
  // Not before definefunction is done, since its parameter names point into this buffer until they
  // are interned.
  free(joined);
  return err;
}
