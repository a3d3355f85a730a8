// conversion.cc: libFuzzer harness for one conversion against the shipped
// database.  An input is "have\nwant\noptions"; each text is cleaned as the
// interactive loop cleans a typed line, then parsed, reduced and shown by
// every display that applies to it.  The displays write to /dev/null.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "core/settings.h"
#include "database/reader.h"
#include "env/textwidth.h"
#include "expr/lexer.h"
#include "output/display.h"
#include "output/evaluate.h"
#include "output/funcdisplay.h"
#include "output/numformat.h"
#include "output/session.h"
#include "output/sink.h"
#include "output/unitlist.h"
#include "search/listing.h"
#include "algebra/database.h"
#include "output/startup.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Carets are placed after a prompt as wide as "You have: ".
const int PROMPTWIDTH = 10;

FILE *devnull;
session sess;  // the harness's session, as the program's main has one
database tables;  // read once, at initialisation
evalcontext context{tables, lexersettings{}};
settingsrecord &settings = sess.settings;

// One typed line after clean-up; text points into buffer.
struct typedline {
  std::string buffer;
  char *text = nullptr;
  int leading = 0;
};

// What readtyped does to a line: control characters (NUL among them) become
// blanks, invalid UTF-8 refuses the line, typographic operators become ASCII,
// '#' starts a comment and the blanks around the text go.  false when refused.
bool cleanline(std::string_view raw, typedline *line) {
  line->buffer.assign(raw);
  for (char &c : line->buffer)
    if ((c >= 0 && c <= 31) || c == 127)
      c = ' ';
  if (strwidth(line->buffer.c_str()) < 0)
    return false;
  char *text = &line->buffer[0];
  normalizeoperators(text);
  if (char *hash = strchr(text, '#'))
    *hash = 0;
  line->leading = static_cast<int>(strspn(text, " "));
  trimspaces(text);
  line->buffer.resize(strlen(text));
  line->text = &line->buffer[0];
  return true;
}

// The option letters of the third line: 0 1 2 verbose, o oneline, s strict,
// r round, f showfactor, u no unit lists, e exponential, d 15 digits,
// m '-' multiplies, * old '*', ? the conformable listing.  Returns whether
// the listing was asked for.
bool applyoptions(std::string_view options) {
  settings.display = displaysettings{};
  settings.lexer = lexersettings{};
  bool exponential = false;
  bool maxdigits = false;
  bool listing = false;
  for (char c : options) {
    switch (c) {
      case '0': case '1': case '2': settings.display.verbose = c - '0'; break;
      case 'o': settings.display.oneline = 1; break;
      case 's': settings.display.strict = 1; break;
      case 'r': settings.display.round = 1; break;
      case 'f': settings.display.showfactor = 1; break;
      case 'u': settings.display.unitlists = 0; break;
      case 'e': exponential = true; break;
      case 'd': maxdigits = true; break;
      case 'm': settings.lexer.minus = 0; break;
      case '*': settings.lexer.oldstar = 1; break;
      case '?': listing = true; break;
      default: break;
    }
  }
  setexponential(settings.number, exponential);
  setsignificantdigits(settings.number, maxdigits ? MAXDIGITS : 8);
  settings.display.definitionprefix = settings.display.verbose == 0 ? "" : "        Definition: ";
  return listing;
}

// The "You want" half: the conversion the want text asks for.
void convert(outputsink &out, char *havetext, const unitvalue *have, std::string_view raw) {
  typedline want;
  if (!cleanline(raw, &want) || replacealias(sess, want.buffer))
    return;
  want.text = &want.buffer[0];
  if (funcentry *fn = findfunction(tables, want.text)) {
    unitvalue given;
    copyunitvalue(&given, have);
    convertbyfunction(sess, out, havetext, &given, fn);
    releaseunit(&given);
    describefunction(sess, out, fn, 0);
    describefunction(sess, out, fn, 1);
    return;
  }
  if (!*want.text)
    return;  // the definition display, which the caller always shows
  int col = PROMPTWIDTH + want.leading;
  if (settings.display.unitlists && strchr(want.text, ';')) {
    if (!validateunitlist(sess, want.text, col))
      convertunitlist(sess, out, havetext, have, want.text);
    return;
  }
  unitvalue wantunit;
  resetunit(&wantunit);
  if (!evaluateinput(sess, &wantunit, want.text, col))
    printconversion(tables, settings.display, settings.number, out, havetext, have, want.text,
                    &wantunit);
  releaseunit(&wantunit);
}

}  // namespace

int LLVMFuzzerInitialize(int *, char ***) {
  startup(sess, "quorvex", true);
  sess.context = &context;
  sess.interactive = 1;
  const char *file = getenv("QUORVEX_FUZZ_UNITS");
  if (!file || !*file)
    file = QUORVEX_FUZZ_UNITSFILE;
  const char *files[] = {file, nullptr};
  int units = 0;
  int result = readstartfiles(tables, files, stderr, &units, nullptr, nullptr);
  if (result == ERR_FILEOPEN || result == ERR_NOMEMORY || units == 0) {
    fprintf(stderr, "fuzz_conversion: cannot read the database '%s'\n", file);
    exit(1);
  }
  devnull = fopen("/dev/null", "w");
  // evaluateinput, the unit-list check and the listing print to stdout.
  if (!devnull || !freopen("/dev/null", "w", stdout)) {
    perror("fuzz_conversion: /dev/null");
    exit(1);
  }
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  size_t end = input.find('\n');
  std::string_view havetext = input.substr(0, end);
  std::string_view wanttext;
  std::string_view options;
  bool haswant = end != std::string_view::npos;
  if (haswant) {
    std::string_view rest = input.substr(end + 1);
    end = rest.find('\n');
    wanttext = rest.substr(0, end);
    if (end != std::string_view::npos)
      options = rest.substr(end + 1);
  }
  bool listing = applyoptions(options);
  context.lastset = 0;

  outputsink out{devnull, devnull};  // the second stream stands in for the log
  typedline have;
  if (!cleanline(havetext, &have) || !*have.text)
    return 0;
  char *line = have.text;
  int inverse = line[0] == '~';
  if (inverse)
    trimspaces(line + 1);
  if (funcentry *fn = findfunction(tables, line + inverse)) {
    describefunction(sess, out, fn, inverse);
    return 0;
  }
  if (unitlistentry *list = findunitlist(tables, line)) {
    describeunitlist(settings.display, out, list);
    return 0;
  }
  unitvalue haveunit;
  resetunit(&haveunit);
  if (evaluateinput(sess, &haveunit, line, PROMPTWIDTH + have.leading)) {
    releaseunit(&haveunit);
    return 0;
  }
  // '_' in the want text reads as the value just typed.
  copyunitvalue(&context.last, &haveunit);
  context.lastset = 1;
  showdefinition(*sess.context, sess.settings.display, sess.settings.number, out, line, &haveunit);
  if (listing)
    tryallunits(sess, &haveunit, nullptr);
  if (haswant)
    convert(out, line, &haveunit, wanttext);
  releaseunit(&haveunit);
  releaseunit(&context.last);
  context.lastset = 0;
  return 0;
}
