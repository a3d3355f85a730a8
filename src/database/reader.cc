// reader.cc: reading units data files: logical lines, directives and the
// hand-off of definition lines to their kind.
#include "database/reader.h"

#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/unitvalue.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "common/intern.h"
#include "database/definitions.h"
#include "database/diagnostics.h"
#include "database/functions.h"
#include "common/checksum.h"
#include "env/platform.h"
#include "env/discovery.h"
#include "env/textwidth.h"
#include "expr/lexer.h"

// Appends one physical line, its newline included, to line; "\r\n" becomes
// "\n".  false when nothing was left to read.  Stops reading once line holds
// MAXLINELENGTH bytes, and *toolong tells.
static bool readphysical(FILE *stream, std::string &line, bool *toolong) {
  int c = getc_unlocked(stream);
  if (c == EOF)
    return false;
  for (; c != EOF; c = getc_unlocked(stream)) {
    if (c == '\r') {
      int next = getc_unlocked(stream);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        ungetc(next, stream);
      }
    }
    line += static_cast<char>(c);
    if (c == '\n')
      break;
    if (line.size() >= MAXLINELENGTH) {
      *toolong = true;
      break;
    }
  }
  return true;
}

linestatus readlogicalline(FILE *stream, std::string &line, int *linenum) {
  line.clear();
  bool toolong = false;
  if (!readphysical(stream, line, &toolong))
    return LINE_END;
  (*linenum)++;
  while (!toolong && line.size() >= 2 && line[line.size() - 2] == '\\' && line.back() == '\n') {
    (*linenum)++;
    line.resize(line.size() - 2);
    if (!readphysical(stream, line, &toolong))
      break;
  }
  return toolong ? LINE_TOOLONG : LINE_READ;
}

// One physical line from the bytes at *p, as readphysical reads it.
static bool bufferphysical(const char **p, const char *end, std::string &line, bool *toolong) {
  const char *start = *p;
  if (start == end)
    return false;
  const char *newline = static_cast<const char *>(memchr(start, '\n', end - start));
  const char *stop = newline ? newline : end;
  size_t length = stop - start;
  if (newline && length && newline[-1] == '\r')
    length--;  // "\r\n" reads as "\n"
  if (line.size() + length >= MAXLINELENGTH) {
    length = MAXLINELENGTH - line.size();
    line.append(start, length);
    *p = start + length;
    *toolong = true;
    return true;
  }
  line.append(start, length);
  if (newline)
    line += '\n';
  *p = newline ? newline + 1 : end;
  return true;
}

linestatus readlogicalline(const char **p, const char *end, std::string &line, int *linenum) {
  line.clear();
  bool toolong = false;
  if (!bufferphysical(p, end, line, &toolong))
    return LINE_END;
  (*linenum)++;
  while (!toolong && line.size() >= 2 && line[line.size() - 2] == '\\' && line.back() == '\n') {
    (*linenum)++;
    line.resize(line.size() - 2);
    if (!bufferphysical(p, end, line, &toolong))
      break;
  }
  return toolong ? LINE_TOOLONG : LINE_READ;
}

void recordevent(readlog *log, char tag, const std::string &text) {
  uint32_t len = static_cast<uint32_t>(text.size());
  log->events += tag;
  log->events.append(reinterpret_cast<const char *>(&len), sizeof len);
  log->events += text;
}

// getenv, noted in the log the first time a reading looks at a variable.
static const char *readenv(readcontext &rc, const char *name) {
  const char *value = getenv(name);
  if (rc.environment) {
    auto found = rc.environment->find(name);
    value = found == rc.environment->end() ? nullptr : found->second.c_str();
  }
  if (readlog *recording = rc.recording) {
    bool seen = false;
    for (const auto &item : recording->environment)
      if (item.first == name)
        seen = true;
    if (!seen) {
      recording->environment.emplace_back(name, value ? value : "");
      recording->environmentset.push_back(value != nullptr);
    }
  }
  return value;
}

namespace {

// The state of one file being read.
struct readstate {
  database *db;
  readcontext *rc;
  const char *file;  // the shared copy of the file name
  FILE *errfile;
  int line = 0;
  bool inlocale = false;
  bool localeskip = false;
  bool inutf8 = false;
  bool invar = false;
  bool varskip = false;
  bool errors = false;
  int units = 0;
  int prefixes = 0;
  int functions = 0;
  int *unitcount;
  int *prefixcount;
  int *funccount;
  int depth;

  bool skipping() const { return varskip || localeskip || (inutf8 && !utf8active); }

  // Prints a message that takes the file or the line number after the
  // program name, and marks the file as having errors.
  void report(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

void readstate::report(const char *format, ...) {
  errors = true;
  va_list args;
  va_start(args, format);
  vdiagnose(errfile, format, args);
  va_end(args);
}

// The next word at or after p: its start, or null when only spaces remain.
// *end is set to the byte after the word.
char *nextword(char *p, char **end) {
  while (*p == ' ')
    p++;
  if (!*p)
    return nullptr;
  *end = p + strcspn(p, " ");
  return p;
}

// What follows the single space that ends a word.
char *restafter(char *wordend) {
  return *wordend == ' ' ? wordend + 1 : wordend;
}

// Cuts the word that starts at word and ends at end; returns the rest.
char *cutword(char *end) {
  char *rest = restafter(end);
  *end = 0;
  return rest;
}

bool hasmorewords(char *p) {
  char *end;
  return nextword(p, &end) != nullptr;
}

int includefile(readstate &st, char *rest) {
  char *end;
  char *name = nextword(rest, &end);
  if (st.rc->filesread >= MAXFILESREAD) {
    st.report("%s: more than %d files read; include skipped on line %d of '%s'\n", progname,
              MAXFILESREAD, st.line, st.file);
    return 0;
  }
  if (st.depth > MAXINCLUDEDEPTH) {
    st.report("%s: max include depth of %d exceeded in file '%s' line %d\n", progname,
              MAXINCLUDEDEPTH, st.file, st.line);
    return 0;
  }
  if (!name) {
    st.report("%s: missing include filename on line %d of '%s'\n", progname, st.line, st.file);
    return 0;
  }
  // A name with spaces cannot be written here; reading only its first word
  // would read the wrong file.
  if (hasmorewords(end)) {
    st.report("%s: more than one word after !include on line %d of '%s'; nothing included\n",
              progname, st.line, st.file);
    return 0;
  }
  *end = 0;
  char *path;
  const char *slash = strrchr(st.file, '/');
  if (name[0] == '/' || !slash) {
    path = dupstr(name, "(readunits)");
  } else {
    size_t dirlen = slash - st.file + 1;
    path = static_cast<char *>(mustalloc(dirlen + strlen(name) + 1, "(readunits)"));
    memcpy(path, st.file, dirlen);
    strcpy(path + dirlen, name);
  }
  int result = readunits(*st.db, *st.rc, path, st.errfile, st.unitcount, st.prefixcount, st.funccount,
                         st.depth + 1);
  free(path);
  if (result == ERR_NOMEMORY)
    return ERR_NOMEMORY;
  if (result == ERR_FILEOPEN)
    st.report("%s:   file was included at line %d of file '%s'\n", progname, st.line, st.file);
  else if (result == ERR_FILEERRORS)
    st.errors = true;
  return 0;
}

// A message's text with each ${NAME} replaced by the value of the
// environment variable NAME (nothing when it is unset), so that a message
// can name, say, the unit system it does not know.
std::string expandvariables(readcontext &rc, const char *text) {
  std::string out;
  for (const char *p = text; *p;) {
    const char *close = p[0] == '$' && p[1] == '{' ? strchr(p + 2, '}') : nullptr;
    if (!close) {
      out += *p++;
      continue;
    }
    std::string name(p + 2, close);
    if (const char *value = readenv(rc, name.c_str()))
      for (const char *v = value; *v; v++)
        out += (*v >= 0 && *v < 32) || *v == 127 ? ' ' : *v;  // no control characters
    p = close + 1;
  }
  return out;
}

// Checks and obeys a "var" or "varnot" directive.
void vardirective(readstate &st, char *rest, bool negated) {
  char *end;
  char *name = nextword(rest, &end);
  if (!name) {
    st.report("%s: no variable name specified on line %d of '%s'\n", progname, st.line, st.file);
    return;
  }
  char *values = cutword(end);
  if (!hasmorewords(values)) {
    st.report("%s: no value specified on line %d of '%s'\n", progname, st.line, st.file);
    return;
  }
  if (st.invar) {
    st.report("%s: nested var statements not allowed, line %d of '%s'\n", progname, st.line,
              st.file);
    return;
  }
  st.invar = true;
  const char *value = readenv(*st.rc, name);
  if (!value) {
    st.report("%s: environment variable %s not set at line %d of '%s'\n", progname, name, st.line,
              st.file);
    st.varskip = true;
    return;
  }
  bool match = false;
  char *word;
  while ((word = nextword(values, &end)) != nullptr) {
    values = *end ? end + 1 : end;
    *end = 0;
    if (!strcmp(word, value))
      match = true;
  }
  st.varskip = negated ? match : !match;
}

// Obeys one directive line (the text after its '!'); a nonzero result ends
// the reading of the file.
int directive(readstate &st, char *text) {
  char *end;
  char *word = nextword(text, &end);
  if (!word) {
    st.report("%s: error in units file '%s' line %d\n", progname, st.file, st.line);
    return 0;
  }
  char *rest = cutword(end);
  if (!strcmp(word, "var") || !strcmp(word, "varnot")) {
    vardirective(st, rest, word[3] != 0);
  } else if (!strcmp(word, "endvar")) {
    if (!st.invar)
      st.report("%s: unmatched !endvar on line %d of '%s'\n", progname, st.line, st.file);
    st.invar = st.varskip = false;
  } else if (!strcmp(word, "locale")) {
    char *name = nextword(rest, &end);
    if (!name) {
      st.report("%s: no locale specified on line %d of '%s'\n", progname, st.line, st.file);
    } else if (st.inlocale) {
      st.report("%s: nested locales not allowed, line %d of '%s'\n", progname, st.line, st.file);
    } else {
      *end = 0;
      st.inlocale = true;
      st.localeskip = strcmp(name, localename) != 0;
    }
  } else if (!strcmp(word, "endlocale")) {
    if (!st.inlocale)
      st.report("%s: unmatched !endlocale on line %d of '%s'\n", progname, st.line, st.file);
    st.inlocale = st.localeskip = false;
  } else if (!strcmp(word, "utf8")) {
    if (st.inutf8)
      st.report("%s: nested utf8 not allowed, line %d of '%s'\n", progname, st.line, st.file);
    st.inutf8 = true;
  } else if (!strcmp(word, "endutf8")) {
    if (!st.inutf8)
      st.report("%s: unmatched !endutf8 on line %d of '%s'\n", progname, st.line, st.file);
    st.inutf8 = false;
  } else if (st.skipping()) {
    // The remaining directives, known or not, are ignored in a skipped block.
  } else if (!strcmp(word, "prompt")) {
    st.rc->promptprefix = rest;
  } else if (!strcmp(word, "message")) {
    if (!st.rc->quiet) {
      std::string shown = expandvariables(*st.rc, rest);
      if (st.rc->recording)
        recordevent(st.rc->recording, 'M', shown);
      fprintf(st.rc->messages ? st.rc->messages : stdout, "%s\n", shown.c_str());
      if (st.rc->log)
        fprintf(st.rc->log, "%s\n", shown.c_str());
    }
  } else if (!strcmp(word, "set")) {
    char *name = nextword(rest, &end);
    if (!name) {
      st.report("%s: no variable name specified on line %d of '%s'\n", progname, st.line, st.file);
      return 0;
    }
    char *after = cutword(end);
    char *value = nextword(after, &end);
    if (!value) {
      st.report("%s: no value specified on line %d of '%s'\n", progname, st.line, st.file);
      return 0;
    }
    *end = 0;
    readenv(*st.rc, name);  // what it was before decides what setting does
    if (st.rc->environment)
      st.rc->environment->emplace(name, value);  // as setenv without overwriting
    else
      setenv(name, value, 0);
    if (st.rc->recording)
      recordevent(st.rc->recording, 'S', std::string(name) + '\0' + value);
  } else if (!strcmp(word, "unitlist")) {
    char *name = nextword(rest, &end);
    char *definition = name ? cutword(end) : nullptr;
    if (definition)
      trimspaces(definition);
    if (!name || !*definition) {
      st.report("%s: error in units file '%s' line %d\n", progname, st.file, st.line);
      return 0;
    }
    if (newalias(*st.db, name, definition, st.line, st.file, st.errfile))
      st.errors = true;
  } else if (!strcmp(word, "include")) {
    return includefile(st, rest);
  } else {
    st.report("%s: error in units file '%s' line %d\n", progname, st.file, st.line);
  }
  return 0;
}

// Hands one definition line to its kind; a nonzero result ends the reading.
int definition(readstate &st, char *text) {
  char *end;
  char *name = nextword(text, &end);
  if (!name)
    return 0;
  char *body = cutword(end);
  trimspaces(body);
  int redefine = 0;
  if (name[0] == '+') {
    name++;
    redefine = 1;
    if (!*name) {
      st.report("%s: expecting name of unit to redefine after '+' at line %d of '%s'\n",
                progname, st.line, st.file);
      return 0;
    }
  }
  if (!strcmp(name, "-")) {
    st.report("%s: expecting prefix name before '-' at line %d of '%s'\n", progname, st.line,
              st.file);
    return 0;
  }
  if (!*body) {
    st.report("%s: unit '%s' lacks a definition at line %d of '%s'\n", progname, name, st.line,
              st.file);
    return 0;
  }
  size_t len = strlen(name);
  int result;
  if (name[len - 1] == '-') {
    result = newprefix(*st.db, name, body, &st.prefixes, st.line, st.file, st.errfile, redefine);
  } else if (strchr(name, '[')) {
    if (st.rc->recording)
      st.rc->recording->functions.push_back(functionline{'t', name, body, st.line, st.file, redefine});
    result = newtable(*st.db, name, body, &st.functions, st.line, st.file, st.errfile, redefine);
    if (result && result != ERR_FILEERRORS)
      return result;
  } else if (strchr(name, '(')) {
    if (st.rc->recording)
      st.rc->recording->functions.push_back(functionline{'f', name, body, st.line, st.file, redefine});
    result = newfunction(*st.db, name, body, &st.functions, st.line, st.file, st.errfile, redefine);
  } else {
    result = newunit(*st.db, name, body, &st.units, st.line, st.file, st.errfile, redefine, 0);
  }
  if (result)
    st.errors = true;
  return 0;
}

// Cleans one logical line and obeys it; a nonzero result ends the reading.
int processline(readstate &st, char *text) {
  for (char *p = text; *p; p++)
    if ((*p >= 1 && *p <= 31) || *p == 127)
      *p = ' ';
  if (st.line == 1 && !strncmp(text, "\xEF\xBB\xBF", 3))
    memmove(text, text + 3, strlen(text + 3) + 1);
  if (char *comment = strchr(text, '#'))
    *comment = 0;
  if (utf8active && strwidth(text) < 0) {
    st.report("%s: %s on line %d of '%s'\n", progname, "invalid/nonprinting UTF-8", st.line,
              st.file);
    return 0;
  }
  normalizeoperators(text);
  if (text[0] == '!')
    return directive(st, text + 1);
  if (st.skipping())
    return 0;
  return definition(st, text);
}

}  // namespace

int readunits(database &db, readcontext &rc, const char *filename, FILE *errfile,
              int *unitcount, int *prefixcount, int *funccount, int depth) {
  if (depth == 0)
    rc.filesread = 0;
  if (rc.check)
    db.reportredefinitions = true;
  rc.filesread++;
  filecontents contents;
  int failure = readwholefile(
      rc.root.empty() || filename[0] != '/' ? filename : (rc.root + filename).c_str(),
      MAXFILEBYTES, &contents);
  if (readlog *recording = rc.recording) {
    if (failure || !contents.regular || contents.truncated)
      recording->unrepeatable = true;
    else
      recording->files.push_back(fileread{filename,
                                          checkbytes(contents.bytes.data(), contents.bytes.size()),
                                          contents.bytes.size(),
                                          contents.stampsafe ? contents.stamp : std::string()});
  }
  if (failure) {
    if (errfile)
      printmessage(errfile, "%s: Unable to read units file '%s': %s\n", progname, filename,
                   failure == NOTREGULAR ? "not a regular file" : strerror(failure));
    return ERR_FILEOPEN;
  }
  // A file cut at the limit is read up to its last whole line.
  const char *p = contents.bytes.data();
  const char *end = p + contents.bytes.size();
  if (contents.truncated) {
    const char *lastline = static_cast<const char *>(memrchr(p, '\n', end - p));
    if (lastline)
      end = lastline + 1;
  }
  std::string buffer;
  readstate st;
  st.db = &db;
  st.rc = &rc;
  st.file = intern(db.names, filename);  // entries keep it: one copy per distinct name
  st.errfile = errfile;
  st.unitcount = unitcount;
  st.prefixcount = prefixcount;
  st.funccount = funccount;
  st.depth = depth;
  int result = 0;
  linestatus status;
  bool stopped = false;
  while ((status = readlogicalline(&p, end, buffer, &st.line)) != LINE_END) {
    if (status == LINE_TOOLONG) {
      // Nothing sensible is that long, and a stream without line ends (a
      // device, say) would otherwise never end.
      st.report("%s: line %d of '%s' is longer than %zu bytes; the rest of the file is not read\n",
                progname, st.line, st.file, MAXLINELENGTH);
      stopped = true;
      break;
    }
    if (buffer.find('\0') != std::string::npos) {
      st.report("%s: NUL character on line %d of '%s'; the line is ignored\n", progname, st.line,
                st.file);
      continue;
    }
    if ((result = processline(st, &buffer[0])) != 0)
      break;
  }
  if (result)
    return result;
  if (contents.truncated && !stopped)
    st.report("%s: '%s' is longer than %zu bytes; the rest of the file is not read\n", progname,
              st.file, MAXFILEBYTES);
  if (unitcount)
    *unitcount += st.units;
  if (prefixcount)
    *prefixcount += st.prefixes;
  if (funccount)
    *funccount += st.functions;
  return st.errors ? ERR_FILEERRORS : ERR_NONE;
}

int readunits(database &db, const char *filename, FILE *errfile, int *unitcount,
              int *prefixcount, int *funccount) {
  readcontext rc;
  return readunits(db, rc, filename, errfile, unitcount, prefixcount, funccount, 0);
}
