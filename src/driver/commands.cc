// commands.cc: the interactive commands: quit and exit, help, search, "?",
// version, info, and set, which shows and changes the sess.settings.
#include "driver/commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/lookup.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "driver/options.h"
#include "output/pager.h"
#include "driver/session.h"
#include "core/settings.h"
#include "core/vocabulary.h"
#include "driver/version.h"
#include "env/discovery.h"
#include "env/platform.h"
#include "output/numformat.h"
#include "output/sink.h"
#include "search/listing.h"

namespace {

// Recognises and runs the command lines typed at the prompts. helpcommand takes the leaving,
// searching and help commands, iscommand takes version, info and set, and both return 0 for a line
// that is not theirs. An assignment goes from iscommand through findsetting to changesetting,
// which alters sess.settings and echoes the result. Replies go to a screen-only sink, to stderr
// for refusals, or to the pager for long text.
const char *const HAVE = "You have: ";
const char *const WANT = "You want: ";

// The general help: two columns, prose on the left and worked examples on
// the right.  32 lines.
const char HELPTEXT[] =
    "\n"
    "%s converts between different measuring systems and    %s6 inches\n"
    "units of measure.  At the '%s' prompt type the      %scm\n"
    "quantity you have; at the '%s' prompt type                  * 15.24\n"
    "the units you want.  The answer is the factor to                    / 0.065\n"
    "multiply by and, on a second line, the factor to\n"
    "divide by.                                                  %stempF(75)\n"
    "                                                            %stempC\n"
    "A quantity is a number and units, or an expression                  23.889\n"
    "with + - * / ^ and parentheses.  Nonlinear units,\n"
    "such as temperature scales, use function notation.          %sbu^(1/3)\n"
    "                                                            %sft;in\n"
    "An empty want line shows the definition of what you                 1 ft + 0.9 in\n"
    "have.  Units separated by ';' split the quantity\n"
    "over a list of units.\n"
    "To leave %s, type quit or exit.                        %s2 btu + 450 ft lbf\n"
    "                                                            %s(kg^2/s)/(day lb/m^2)\n"
    "At the '%s' prompt, '%s' lists the units that                * 1.0660684e+08\n"
    "conform to the quantity you have.                                   / 9.3802611e-09\n"
    "\n"
    "Type 'help' and a unit's name to see its definition         %s6 tbsp sugar\n"
    "in the units data file.                                     %sg\n"
    "                                                                    * 75\n"
    "Type 'search text' to list the names that contain                   / 0.013333333\n"
    "text; 'search .' lists every name and 'search _'\n"
    "lists the runtime variables, whose names begin with '_'.\n"
    "\n"
    "Type 'set' to list the settings, with a '*' before each\n"
    "value that is not the default, and 'set name=value' to\n"
    "change one.  'version' and 'info' describe the program\n"
    "and the files it uses.\n"
    "\n";
// Given to the pager before the text is written, so it has to equal the number of newlines in
// HELPTEXT.
const int HELPLINES = 32;

// A line that is word alone or word followed by a space.
bool iscommandword(const char *line, const char *word) {
  // The character at len is read only after the first len characters matched, so the read stays
  // within line. "search" and "search ft" match, "searching" does not.
  size_t len = strlen(word);
  return !strncmp(line, word, len) && (line[len] == ' ' || line[len] == 0);
}

// The column where the examples of the help begin, with the program
// named "quorvex": a longer name moves the lines that hold it.
const int EXAMPLECOLUMN = 60;
// The length of "quorvex", for which the columns of HELPTEXT were laid out.
const size_t HELPNAMELENGTH = 7;

// The two columns of the help one after the other, for a terminal too
// narrow for them side by side: the prose, then the examples.
std::string onecolumn(const std::string &text) {
  std::string prose;
  std::string examples;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Each program name left of the cut moves it by the difference in length. A ten-letter name
    // occurring once gives 60 + 3 = 63; for a five-letter name the unsigned difference wraps, but
    // the sum still comes out as 58.
    size_t cut = EXAMPLECOLUMN;
    for (size_t at = line.find(progname); at != std::string::npos && at < cut;
         at = line.find(progname, at + 1))
      cut += strlen(progname) - HELPNAMELENGTH;
    std::string left = line.substr(0, std::min(cut, line.size()));
    // substr throws when its start lies past the end, so short lines need the test.
    std::string right = line.size() > cut ? line.substr(cut) : std::string();
    // For a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    left.erase(left.find_last_not_of(' ') + 1);
    right.erase(right.find_last_not_of(' ') + 1);
    // Keep one blank line between paragraphs and between examples.
    if (!left.empty() || (!prose.empty() && prose.compare(prose.size() - 2, 2, "\n\n")))
      prose += left + "\n";
    // A blank line is added only after some text that does not already end in one. The first line
    // added is never blank, so there are at least two characters for the comparison.
    if (!right.empty() || (!examples.empty() && examples.compare(examples.size() - 2, 2, "\n\n")))
      examples += right + "\n";
  }
  // The opening blank line of the help was dropped above because prose was still empty, so it is
  // put back here.
  return "\n" + prose + "Examples:\n\n" + examples;
}

// At a terminal of known width the text is first built in memory, because its width decides the
// layout and the layout decides the line count that openpager needs. With no width, or when the
// memory stream cannot be opened, it goes to the pager directly in two columns.
void generalhelp(const session &sess) {
  std::string unitsfile = findunitsfile(SEARCH_QUIET);
  int columns = consolecolumns();
  char *text = nullptr;
  size_t length = 0;
  FILE *build = columns ? open_memstream(&text, &length) : nullptr;
  // The 2 stands for the sentence about the units file and the blank line after it, printed at the
  // end.
  FILE *out = build ? build : openpager(sess, HELPLINES + (unitsfile.empty() ? 0 : 2));
  // The sixteen arguments must follow the order of the %s marks in HELPTEXT; moving an example
  // between lines means moving its prompt here too.
  fprintf(out, HELPTEXT, progname, HAVE, HAVE, WANT, WANT, HAVE, WANT, HAVE, WANT, progname, HAVE,
          WANT, WANT, "?", HAVE, WANT);
  if (build) {
    // At a terminal narrower than the widest line, one column.
    fclose(build);
    // text and length are final only once the stream is closed. The copy lets the buffer be freed
    // at once.
    std::string help(text, length);
    free(text);
    size_t widest = 0;
    // Measures each line without its newline; a last line that lacks one ends at the end of the
    // text.
    for (size_t start = 0, end; start < help.size(); start = end + 1) {
      end = help.find('\n', start);
      if (end == std::string::npos)
        end = help.size();
      widest = std::max(widest, end - start);
    }
    if (widest > static_cast<size_t>(columns))
      help = onecolumn(help);
    // Counted afresh, since onecolumn puts the examples below the prose and so makes the text
    // longer than HELPLINES.
    int lines = static_cast<int>(std::count(help.begin(), help.end(), '\n'));
    out = openpager(sess, lines + (unitsfile.empty() ? 0 : 2));
    fputs(help.c_str(), out);
  }
  if (!unitsfile.empty())
    fprintf(out, "To learn about the available units look in '%s'\n\n", unitsfile.c_str());
  closepager(out);
}

// At a terminal, help also finds a name through plurals and a prefix.
bool helpthroughlookup = false;

// The unit entry a name converts through: the singular of a plural, the
// unit after a prefix ("km" gives m, "lbs" gives lb, "kilometers" gives
// meter); null when there is none.
const unitentry *resolvedentry(const evalcontext &ctx, const std::string &name) {
  return resolvename(ctx, name).unit;
}

// Opens the data file at the definition of name in the pager.
void helpforname(const session &sess, outputsink &screen, const char *name) {
  // A null file doubles as the sign that nothing was found, so each branch below must set both
  // variables.
  const char *file = nullptr;
  int line = 0;
  // The first match wins: function, unit, prefix, unit list, and last the unit behind a plural or
  // prefixed name. A name defined in two of these groups shows the earlier one.
  if (const funcentry *fn = findfunction(sess.context->db, name)) {
    file = fn->file;
    line = fn->line;
  } else if (const unitentry *unit = findunit(*sess.context, name)) {
    file = unit->file;
    line = unit->line;
  } else if (const prefixentry *prefix = findprefix(sess.context->db, name);
             prefix && static_cast<size_t>(prefix->length) == strlen(name)) {
    // Reached only when the prefix is the whole name. If "k" were found for "km", its length 1
    // would differ from 2 and the search would go on to the later branches.
    file = prefix->file;
    line = prefix->line;
  } else if (const unitlistentry *list = findunitlist(sess.context->db, name)) {
    file = list->file;
    line = list->line;
  } else if (const unitentry *base =
                 helpthroughlookup ? resolvedentry(*sess.context, name) : nullptr) {
    file = base->file;
    line = base->line;
  }
  // Runtime variables come from no file, so there is nothing to show.
  if (!file) {
    screen.printf("Unknown unit '%s'\n", name);
    return;
  }
  if (runpager(sess.pager, line > 3 ? line - 3 : 0, file))
    fprintf(stderr, "%s: cannot invoke pager '%s' to display help\n", progname, sess.pager);
}

}  // namespace

// The switch is shared by the whole program rather than kept in a session, and it is off until
// this is called.
void sethelpthroughlookup(bool on) {
  helpthroughlookup = on;
}

// Returns 1 when the line was a command and has been dealt with, and 0 when the caller should go
// on with it. A null have means there is no quantity yet, and "?" is then not taken as a command.
int helpcommand(const session &sess, outputsink &out, char *line, const unitvalue *have) {
  outputsink screen = out.screenonly();  // what help shows is never logged
  if (have && !strcmp(line, "?")) {
    tryallunits(sess, have, nullptr);
    return 1;
  }
  // Ends the program here, with no return to the caller. The comparison is with the entire line,
  // so "quit now" is not taken.
  if (!strcmp(line, "quit") || !strcmp(line, "exit"))
    exit(0);
  // The same listing serves "?" and search: "?" passes the quantity and no text, search passes the
  // text and no quantity. Without a text only the usage is shown.
  if (iscommandword(line, "search")) {
    char *text = line + strlen("search");
    trimspaces(text);
    if (*text)
      tryallunits(sess, nullptr, text);
    else
      screen.printf("\nType 'search text' to see a list of all unit names \n"
                    "containing 'text' as a substring\n\n");
    return 1;
  }
  if (iscommandword(line, "help")) {
    char *name = line + strlen("help");
    trimspaces(name);
    if (*name)
      helpforname(sess, screen, name);
    else
      generalhelp(sess);
    return 1;
  }
  return 0;
}

namespace {

// KIND_FLAG covers settings that are one int in the settings record. The other kinds act on
// several fields, are derived from another value, or need their own reading of the value.
enum settingkind { KIND_FLAG, KIND_TERSE, KIND_COMPACT, KIND_VERBOSE, KIND_DIGITS,
                   KIND_EXPONENTIAL, KIND_FORMAT };

// What each setting is and, for a plain flag, the flag it sets.
struct settingname {
  settingid id;
  settingkind kind;
  // The name comes from settingwords by index, so that table must be in the order of the ids.
  const char *name() const { return settingwords[id].name; }
};

// The flag a KIND_FLAG setting sets.
int *flagof(settingsrecord &set, settingid id) {
  // The default case stands for showfactor and would also catch an id without a case, so a new
  // KIND_FLAG setting needs its own case here.
  switch (id) {
    case SETTING_QUIET:
      return &set.run.quiet;
    case SETTING_ONELINE:
      return &set.display.oneline;
    case SETTING_STRICT:
      return &set.display.strict;
    case SETTING_UNITLISTS:
      return &set.display.unitlists;
    case SETTING_ROUND:
      return &set.display.round;
    default:
      return &set.display.showfactor;
  }
}

// findsetting indexes this table by id, so the entries must stay in the numeric order of
// settingid.
const settingname settingnames[SETTINGCOUNT] = {
    {SETTING_QUIET, KIND_FLAG},
    {SETTING_ONELINE, KIND_FLAG},
    {SETTING_STRICT, KIND_FLAG},
    {SETTING_TERSE, KIND_TERSE},
    {SETTING_COMPACT, KIND_COMPACT},
    {SETTING_VERBOSE, KIND_VERBOSE},
    {SETTING_UNITLISTS, KIND_FLAG},
    {SETTING_ROUND, KIND_FLAG},
    {SETTING_SHOWFACTOR, KIND_FLAG},
    {SETTING_DIGITS, KIND_DIGITS},
    {SETTING_EXPONENTIAL, KIND_EXPONENTIAL},
    {SETTING_FORMAT, KIND_FORMAT},
};

const settingname *findsetting(const char *typed) {
  // Accepts an abbreviation between the shortest allowed form and the full name. With a shortest
  // length of 2 for "strict", "st" and "stri" match, while "s" is too short and "strictly" too
  // long. The first match is returned, so the shortest forms must keep the names apart.
  size_t len = strlen(typed);
  for (const settingword &s : settingwords)
    if (len >= static_cast<size_t>(s.shortest) && len <= strlen(s.name) &&
        !strncmp(typed, s.name, len))
      return &settingnames[s.id];
  return nullptr;
}

const char *yesno(int value) {
  return value ? "yes" : "no";
}

// 1 for yes, 0 for no, -1 (after the message) for anything else.
int readyesno(const char *value, const char *name) {
  std::string lower = value;
  // tolower is defined only for unsigned char values and EOF; a negative char passed without the
  // cast would be undefined behaviour.
  for (char &c : lower)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Any beginning of the word counts, so "Y", "ye" and "YES" are all yes. The empty text is
  // excluded explicitly, because a comparison of zero characters would succeed.
  if (lower == "1" || (!lower.empty() && !strncmp("yes", lower.c_str(), lower.size()) &&
                       lower.size() <= 3))
    return 1;
  if (lower == "0" || (!lower.empty() && !strncmp("no", lower.c_str(), lower.size()) &&
                       lower.size() <= 2))
    return 0;
  fprintf(stderr, "invalid value (%s) for %s;", value, name);
  fprintf(stderr, " choices are %s\n", "\"y[es]\" or \"n[o]\"");
  return -1;
}

// A whole decimal integer; false when value is not one.
// A whole decimal integer; false when value is not one.  A number beyond
// the range of int is held to its end rather than wrapped.
bool readinteger(const char *value, int *number) {
  char *end;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise look like an overflow.
  errno = 0;
  long n = strtol(value, &end, 10);
  // Refuses text without digits and text with anything after them, such as "12abc".
  if (end == value || *end)
    return false;
  // Both tests are needed: where long has 64 bits, 3000000000 is read without ERANGE and only the
  // comparison with INT_MAX catches it.
  if (errno == ERANGE || n > INT_MAX || n < INT_MIN)
    n = n < 0 ? INT_MIN : INT_MAX;
  *number = static_cast<int>(n);
  return true;
}

bool limiteddigitstype(const session &sess) {
  // For these types the digits are counted as significant and capped at MAXDIGITS; for the others
  // they are places after the decimal point and capped at MAXFORMATFIELD.
  return strchr("eEgG", sess.settings.number.formattype) != nullptr;
}

// The star depends on value differing from fallback as a number, so flags must hold exactly 0 or
// 1. The longest entry, " *e[xponential] = yes", has 21 characters and fits the column of 22; a
// longer label would push the description out of line.
void showsetting(outputsink &screen, const char *label, int value, int fallback, const char *description) {
  char text[30];
  snprintf(text, sizeof text, " %c%s = %s", value != fallback ? '*' : ' ', label, yesno(value));
  screen.printf("%-*s (%s) %s\n", 22, text, "y|n", description);
}

void continuation(outputsink &screen, const char *text) {
  // 29 is where the descriptions of showsetting begin: the column of 22 plus the seven characters
  // of " (y|n) ".
  screen.printf("%*s%s\n", 29, " ", text);
}

void listsettings(const session &sess, outputsink &screen) {
  char text[30];
  showsetting(screen, "q[uiet]", sess.settings.run.quiet, 0, "do/don't suppress prompting");
  showsetting(screen, "o[neline]", sess.settings.display.oneline, 0,
              "do/don't suppress the second line of output");
  showsetting(screen, "st[rict]", sess.settings.display.strict, 0,
              "do/don't suppress reciprocal unit conversion");
  continuation(screen, "(e.g., Hz<->s)");
  showsetting(screen, "t[erse]", isterse(sess.settings), 0, "do/don't give very terse output");
  // Compact has no field of its own; it is verbose at 0, so that level puts a star on both this
  // line and the verbose line.
  showsetting(screen, "c[ompact]", sess.settings.display.verbose == 0, 0,
              "do/don't suppress printing tab, SETFLAG, and '/'");
  continuation(screen, "characters in results");
  snprintf(text, sizeof text, " %c%s = %d", sess.settings.display.verbose != 1 ? '*' : ' ',
           "v[erbose]", sess.settings.display.verbose);
  screen.printf("%-*s (%s) %s\n", 22, text, "0|1|2", "amount of information shown");
  int digits = significantdigits(sess.settings.number);
  bool limited = limiteddigitstype(sess);
  snprintf(text, sizeof text, " %c%s = %d", digits != 8 ? '*' : ' ',
           limited ? "d[igits]" : "d[digits]", digits);
  screen.printf("%-*s %s\n", 22, text,
                limited ? "number of significant digits in output"
                        : "number digits to the right of the decimal point");
  showsetting(screen, "e[xponential]", sess.settings.number.exponential(), 0,
              "do/don't use exponential (\"scientific\") notation");
  char fallback[16];
  // Builds "%.8g" and compares it as text, so a format written differently is starred even if it
  // prints numbers the same way.
  snprintf(fallback, sizeof fallback, "%%.%d%c", 8, 'g');
  // The lead-in takes 13 of the 29 characters that fit in text, so a long format is cut after 16
  // here. "set format" shows it whole.
  snprintf(text, sizeof text, " %c%s = %s",
           strcmp(sess.settings.number.format, fallback) ? '*' : ' ', "f[ormat]",
           sess.settings.number.format);
  screen.printf("%-*s %s\n", 22, text, "printf(3) format specification");
  // The one flag whose default is on: its star appears when it is off.
  showsetting(screen, "u[nitlists]", sess.settings.display.unitlists, 1,
              "do/don't allow conversion to unit lists");
  showsetting(screen, "r[ound]", sess.settings.display.round, 0,
              "do/don't round last element of unit list output");
  continuation(screen, "to an integer");
  showsetting(screen, "sh[owfactor]", sess.settings.display.showfactor, 0,
              "do/don't show non-unity factor before 1|x");
  continuation(screen, "in multi-unit output");
}

void showdigits(const session &sess, outputsink &screen) {
  screen.printf("  %s = %d\n", "digits", significantdigits(sess.settings.number));
  screen.printf("  format = %s\n", sess.settings.number.format);
}

// Sets the significant digits from the value of "set digits=value".
int setdigits(session &sess, outputsink &screen, const char *value) {
  // Only text that is not a number is refused with -1. A number outside the range is moved to the
  // nearest limit with a message, and the command still succeeds.
  int n;
  if (!strcmp(value, "max")) {
    n = MAXDIGITS;
  } else if (!readinteger(value, &n)) {
    fprintf(stderr, "invalid value (%s) for %s; integer required\n", value, "digits");
    return -1;
  }
  if (n < 1) {
    fprintf(stderr, "invalid value (%d) for %s; using minimum of %d\n", n, "digits", 1);
    n = 1;
  }
  int most = limiteddigitstype(sess) ? MAXDIGITS : MAXFORMATFIELD;
  // readinteger holds huge numbers at INT_MAX, and printing that would show a number the user
  // never typed.
  if (n > most) {
    // A number beyond the range of int shows as typed.
    std::string shown = n == INT_MAX ? std::string(value) : std::to_string(n);
    fprintf(stderr, "invalid value (%s) for %s; maximum for '%c' format is %d\n", shown.c_str(),
            "digits", sess.settings.number.formattype, most);
    n = most;
  }
  // In exponential form one significant digit stands before the point, so the stored count is one
  // lower: 8 significant digits are compared as 7. When the count is already right, the format is
  // left untouched.
  if (n - (sess.settings.number.exponential() ? 1 : 0) != sess.settings.number.digits)
    setsignificantdigits(sess.settings.number, n);
  showdigits(sess, screen);
  return 1;
}

int setformat(session &sess, outputsink &screen, const char *value) {
  // parsenumformat reads the format from the settings, so the new text has to be installed before
  // it can be checked. The old pointer is kept until then: a refusal frees the new copy and puts
  // the old one back, and success frees the old one. The format must therefore always be memory
  // that free accepts.
  char *old = sess.settings.number.format;
  sess.settings.number.format = dupstr(value, "(iscommand)");
  if (parsenumformat(sess.settings.number)) {
    free(sess.settings.number.format);
    sess.settings.number.format = old;
    screen.printf("  format = %s\n", sess.settings.number.format);
    return -1;
  }
  free(old);
  screen.printf("  format = %s\n", sess.settings.number.format);
  return 1;
}

// Runs the query (value null) or assignment of one setting.
int changesetting(session &sess, outputsink &screen, const settingname *s, const char *value,
                  promptsrecord *prompts) {
  int yes = 0;
  bool yesnokind = s->kind == KIND_FLAG || s->kind == KIND_TERSE || s->kind == KIND_COMPACT ||
                   s->kind == KIND_EXPONENTIAL;
  // The value is read before the switch, so a bad one returns before any setting has changed. For
  // a query yes stays 0 and is not used, as each case tests value first.
  if (value && yesnokind && (yes = readyesno(value, s->name())) < 0)
    return -1;
  switch (s->kind) {
    case KIND_FLAG:
      if (value)
        *flagof(sess.settings, s->id) = yes;
      screen.printf("  %s = %s\n", s->name(), yesno(*flagof(sess.settings, s->id)));
      // The prompts depend on quiet, so they are set again; this happens after a query too.
      if (s->id == SETTING_QUIET)
        setprompts(sess, prompts);
      return 1;
    case KIND_TERSE:
      if (value) {
        // Terse is a bundle of four settings. Switching it off clears oneline, quiet and strict
        // even if they were set one by one, and returns verbose to 1.
        sess.settings.display.oneline = sess.settings.run.quiet = sess.settings.display.strict =
            yes;
        sess.settings.display.verbose = yes ? 0 : 1;
        screen.printf("  %s = %s\n", s->name(), yesno(yes));
      } else {
        screen.printf("  terse = %s\n", yesno(isterse(sess.settings)));
      }
      setprompts(sess, prompts);
      return 1;
    case KIND_COMPACT:
      if (!value) {
        screen.printf("  %s = %d\n", "compact", sess.settings.display.verbose == 0);
        return 1;
      }
      // "compact=no" always gives level 1, so an earlier verbose of 2 is not restored. The new
      // level is printed below because it changed as well.
      sess.settings.display.verbose = yes ? 0 : 1;
      screen.printf("  %s = %s\n", s->name(), yesno(yes));
      screen.printf("  verbose = %d\n", sess.settings.display.verbose);
      return 1;
    case KIND_VERBOSE:
      if (value) {
        int n;
        if (!readinteger(value, &n)) {
          fprintf(stderr, "invalid value (%s) for %s; integer required\n", value, "verbose");
          return -1;
        }
        // Unlike digits, a level out of range is refused and the old one kept.
        if (n < 0 || n > 2) {
          fprintf(stderr, "invalid value (%d) for %s;", n, "verbose");
          fprintf(stderr, " range is %d to %d\n", 0, 2);
          return -1;
        }
        sess.settings.display.verbose = n;
      }
      screen.printf("  %s = %d\n", s->name(), sess.settings.display.verbose);
      return 1;
    case KIND_DIGITS:
      if (!value) {
        showdigits(sess, screen);
        return 1;
      }
      return setdigits(sess, screen, value);
    case KIND_EXPONENTIAL:
      if (value) {
        setexponential(sess.settings.number, yes);
        screen.printf("  %s = %s\n", s->name(), yesno(yes));
      } else {
        screen.printf("  %s = %s\n", s->name(), yesno(sess.settings.number.exponential()));
      }
      return 1;
    case KIND_FORMAT:
      if (!value) {
        screen.printf("  format = %s\n", sess.settings.number.format);
        return 1;
      }
      return setformat(sess, screen, value);
  }
  // Each case above returns, so only a kind outside the enumeration could get here.
  return 1;
}

// Room for a setting name or value, and the scan that fills them.
const int SCANROOM = 1001;
// A blank in the format matches any amount of white space, even none, so "digits=5" and "digits =
// 5" read alike. The value may itself contain blanks, and the characters that printf formats use,
// such as '%' and '#'.
const char SCANFORMAT[] = " %1000[a-z] = %1000[-a-zA-Z0-9!#$%&'()*+,-./;<=>?@ ]";

}  // namespace

// Returns 1 for a command that was carried out, -1 for one that was refused with a message, and 0
// for a line that is no command. comment is the text that followed a '#', or null.
int iscommand(session &sess, outputsink &out, char *line, const char *comment,
              promptsrecord *prompts) {
  outputsink screen = out.screenonly();  // the log has the command itself
  if (!strcmp(line, "version")) {
    screen.printf("Quorvex version %s\n", VERSION);
    return 1;
  }
  if (!strcmp(line, "info")) {
    std::string found;
    // A nonzero result means the first units file is to be replaced by found. The list owns its
    // strings, so the old one is freed first, and an empty found leaves a null entry.
    if (versioninfo(screen, 2, unitsfiles[0], &found)) {
      free(unitsfiles[0]);
      unitsfiles[0] = found.empty() ? nullptr : dupstr(found.c_str(), "(iscommand)");
    }
    return 1;
  }
  // Looks at three letters only, so a word like "settle" passes here and is turned away below,
  // where the fourth character must be a blank.
  if (strncmp(line, "set", 3))
    return 0;
  std::string text = line;
  if (comment) {
    // A '#' flag of a printf format must survive the comment split.
    size_t start = text.find_first_not_of(' ', 3);
    size_t end = start == std::string::npos ? start : text.find_first_not_of("abcdefghijklmnopqrstuvwxyz", start);
    // Without a character after the word, end is npos, and the huge count simply takes the rest of
    // the text.
    std::string word = start == std::string::npos ? "" : text.substr(start, end - start);
    // Only format, or a beginning of it such as "form", gets the comment back: "set format=%" with
    // comment ".5g" becomes "set format=%#.5g". For the other settings the comment stays dropped.
    if (!word.empty() && !strncmp("format", word.c_str(), word.size()) && word.size() <= 6)
      text = text + "#" + comment;
  }
  // Trimming and scanning work on this copy, which leaves line as it was. It must be freed on both
  // ways out below.
  char *command = dupstr(text.c_str(), "(iscommand)");
  trimspaces(command);
  int result;
  if (!strcmp(command, "set")) {
    listsettings(sess, screen);
    result = 1;
  } else {
    // A bare "set" only lists the settings and does not come this way, so it is not logged. What
    // is logged is the trimmed text with a rejoined '#' part.
    out.logcommand(command);
    if (command[3] != ' ') {
      free(command);
      return 0;
    }
    char *rest = command + 3;
    while (*rest == ' ')
      rest++;
    char name[SCANROOM];
    char value[SCANROOM];
    int scanned = sscanf(rest, SCANFORMAT, name, value);
    // Nothing was read because the name does not start with a lower-case letter, as in "set 5";
    // the message skips the four characters of "set ".
    if (scanned < 1) {
      fprintf(stderr, "invalid setting (%s)\n", command + 4);
      result = -1;
    } else if (scanned == 1 && rest[strlen(name)]) {
      // The blanks before the name are already skipped, so the name's length leads to what follows
      // it. "digits=" still has the '=' and is reported as a missing value, while "digits 5" has
      // none and is an invalid command.
      const char *after = rest + strlen(name);
      fprintf(stderr, strchr(after, '=') ? "invalid command (%s)--missing value\n"
                                          : "invalid command (%s)\n",
              command);
      result = -1;
    } else if (const settingname *s = findsetting(name)) {
      // value was filled only if both parts were scanned; with the name alone, null asks
      // changesetting to show the setting.
      result = changesetting(sess, screen, s, scanned == 2 ? value : nullptr, prompts);
    } else {
      fprintf(stderr, "invalid setting (%s)\n", name);
      result = -1;
    }
  }
  free(command);
  return result;
}
