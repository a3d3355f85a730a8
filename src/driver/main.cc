// main.cc: the program entry: start-up in its fixed order, then one listing,
// one database check, one conversion from the command line, or the
// interactive loop of "You have" and "You want" prompts.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "database/image.h"
#include "database/reader.h"
#include "driver/commands.h"
#include "driver/lineedit.h"
#include "driver/options.h"
#include "driver/session.h"
#include "core/settings.h"
#include "env/discovery.h"
#include "env/localemap.h"
#include "env/platform.h"
#include "env/textwidth.h"
#include "expr/lexer.h"
#include "assist/explain.h"
#include "output/display.h"
#include "output/evaluate.h"
#include "output/funcdisplay.h"
#include "output/numformat.h"
#include "output/sink.h"
#include "output/unitlist.h"
#include "search/check.h"
#include "search/listing.h"
#include "search/variables.h"
#include "algebra/database.h"

namespace {

unitvalue haveunit;
unitvalue wantunit;
promptsrecord prompts;

// Set when standard input is a terminal: the help that only a person at a
// terminal sees (suggestions, help through prefixes) is given then, and
// with standard output a terminal too, the hints.  Piped runs never see it.
bool terminalinput = false;
bool terminaloutput = false;
bool editing = false;  // lines come from the line editor

// What "?" at the first prompt tells a person at a terminal.
const char *const SHORTHELP =
    "Type what you have, such as 3 ft, and at the You want: prompt the unit you\n"
    "want, such as cm.  At You want:, ? lists the units that conform to what you\n"
    "have and an empty line shows its definition.  Type help for more, quit to leave.\n";

// Lines for a person: at the prompts on standard output (screen only),
// on the command line on standard error.
void tell(const outputsink &out, const std::vector<std::string> &lines) {
  if (lines.empty())
    return;
  fflush(stdout);
  outputsink screen = out;
  for (const std::string &line : lines)
    screen.printf("%s\n", line.c_str());
}

// After text failed to evaluate: the names it may have meant (when
// suggest), then the hints that say what to type (when explain).
void tellfailure(const session &sess, const outputsink &out, const char *text, const char *wanttext,
                 bool suggest, bool explain) {
  if (suggest && sess.context->unknownname) {
    std::vector<std::string> names =
        namesuggestions(*sess.context, text, sess.context->unknownname, 3);
    if (!names.empty()) {
      std::string line = "Did you mean";
      for (size_t i = 0; i < names.size(); i++)
        line += (i ? ", " : " ") + names[i];
      tell(out, {line + "?"});
    }
  }
  if (explain)
    tell(out, failurehints(sess, text, wanttext));
}

// evaluateinput; at a terminal, after a failure, what may have been meant.
// The unknown name is forgotten first, so that a suggestion belongs to the
// line that caused it.
int evaluatetyped(const session &sess, unitvalue *u, const char *text, int col) {
  sess.context->unknownname = nullptr;
  int failed = evaluateinput(sess, u, text, col);
  if (failed && terminalinput)
    tellfailure(sess, standardsink(sess).screenonly(), text, nullptr, true, terminaloutput);
  return failed;
}

// One typed line after clean-up: the text, its comment and how many
// blanks were removed from its front.  text points into buffer; comment is
// null or points into commenttext, so that it survives a change of buffer.
struct typedline {
  std::string buffer;
  char *text = nullptr;
  std::string commenttext;
  const char *comment = nullptr;
  int leading = 0;
};

// Typed control characters, NUL among them, act as spaces.
void replacecontrols(char *text, size_t len) {
  for (size_t i = 0; i < len; i++)
    if ((text[i] >= 0 && text[i] <= 31) || text[i] == 127)
      text[i] = ' ';
}

void replacecontrols(char *text) {
  replacecontrols(text, strlen(text));
}

[[noreturn]] void endofinput(const session &sess) {
  if (!sess.settings.run.quiet)
    standardsink(sess).screenonly().putchar('\n');
  exit(0);
}

// Reads and drops the rest of a physical line.
void skipline(FILE *stream) {
  int c;
  while ((c = getc_unlocked(stream)) != EOF && c != '\n')
    ;
}

// Prompts and reads one line, repeating the prompt after invalid UTF-8 or a
// line too long to keep.  Ends the program at end of input.  Ctrl-C throws
// the edited line away and asks again, or with giveup returns false.
bool readtyped(const session &sess, outputsink out, typedline *line, const char *prompt,
               bool giveup = false) {
  for (;;) {
    if (editing) {
      char *typed = lineeditread(prompt);
      if (!typed)
        endofinput(sess);
      line->buffer = typed;
      free(typed);
      if (lineeditinterrupted()) {
        if (giveup)
          return false;
        continue;  // Ctrl-C threw the line away: the same prompt again
      }
    } else {
      out.screenonly().puts(prompt);
      int linenum = 0;
      linestatus status = readlogicalline(stdin, line->buffer, &linenum);
      if (status == LINE_END)
        endofinput(sess);
      if (status == LINE_TOOLONG) {
        skipline(stdin);
        out.error("Error: line longer than %zu bytes\n", MAXLINELENGTH);
        continue;
      }
    }
    replacecontrols(&line->buffer[0], line->buffer.size());
    if (strwidth(line->buffer.c_str()) < 0) {
      out.error("Error: %s\n", "invalid/nonprinting UTF-8");
      continue;
    }
    break;
  }
  char *text = &line->buffer[0];
  normalizeoperators(text);
  line->comment = nullptr;
  if (char *hash = strchr(text, '#')) {
    *hash = 0;
    line->commenttext = hash + 1;
    line->comment = line->commenttext.c_str();
  }
  line->leading = static_cast<int>(strspn(text, " "));
  trimspaces(text);
  line->buffer.resize(strlen(text));
  line->text = &line->buffer[0];
  return true;
}

// True when a reduced value holds money, whose primitive is the euro of the
// exchange-rate file.
bool involvescurrency(const unitvalue *u) {
  for (const unitname *product : {u->numerator, u->denominator})
    for (int i = 0; product[i]; i++)
      if (!strcmp(product[i], "EUR"))
        return true;
  return false;
}

// At a terminal, after a conversion that involves money, the date of the
// exchange rates it used; never in the log.
void noterates(const session &sess, outputsink out, bool money) {
  if (money && !sess.rates.empty() && stdoutisatty())
    out.error("(exchange rates of %s)\n", sess.rates.c_str());
}

// The name of a function or table at the "You have" prompt, possibly with
// '~' before it; trims the text after '~'.
funcentry *namedfunction(const database &db, char *text, int *inverse) {
  *inverse = text[0] == '~';
  if (*inverse)
    trimspaces(text + 1);
  return findfunction(db, text + *inverse);
}

[[noreturn]] void interactiveloop(session &sess) {
  outputsink out = standardsink(sess);
  bool people = terminalinput && terminaloutput;
  typedline have;
  typedline want;
  resetunit(&sess.context->last);
  sess.context->lastset = 0;
  resetunit(&haveunit);
  resetunit(&wantunit);
  for (;;) {
    flushoutput();
    readtyped(sess, out, &have, prompts.haveprompt);
    char *line = have.text;
    if (!*line) {
      if (have.comment)
        out.logcomment(have.comment);
      continue;
    }
    if (people && !strcmp(line, "?")) {
      out.screenonly().puts(SHORTHELP);
      continue;
    }
    if (helpcommand(sess, out, line, nullptr))
      continue;
    if (iscommand(sess, out, line, have.comment, &prompts))
      continue;
    if (definevariable(sess, out, line, prompts.havewidth + have.leading))
      continue;
    int inverse;
    funcentry *fn = namedfunction(sess.context->db, line, &inverse);
    unitlistentry *list = findunitlist(sess.context->db, line);
    if (!fn && !list && evaluatetyped(sess, &haveunit, line, prompts.havewidth + have.leading)) {
      releaseunit(&haveunit);
      continue;
    }
    out.logfrom(line, have.comment);
    if (list) {
      describeunitlist(sess.settings.display, out, list);
      continue;
    }
    if (fn) {
      describefunction(sess, out, fn, inverse);
      continue;
    }
    if (people)
      tell(out.screenonly(), readinghints(sess, line));
    funcentry *wantfn = nullptr;
    bool abandoned = false;
    for (;;) {
      flushoutput();
      if (!readtyped(sess, out, &want, prompts.wantprompt, true)) {
        abandoned = true;  // Ctrl-C: back to the first prompt
        break;
      }
      bool commentlogged = false;
      if (!*want.text && want.comment && out.log) {
        out.logcomment(want.comment);
        commentlogged = true;
      }
      if (helpcommand(sess, out, want.text, &haveunit)) {
        out.screenonly().printf("%s%s\n", prompts.haveprompt, line);
        continue;
      }
      if (iscommand(sess, out, want.text, want.comment, &prompts) || commentlogged)
        continue;
      if (replacealias(sess, want.buffer))
        continue;
      want.text = &want.buffer[0];
      wantfn = findfunction(sess.context->db, want.text);
      if (wantfn)
        break;
      sess.context->unknownname = nullptr;
      int col = prompts.wantwidth + want.leading;
      int err = sess.settings.display.unitlists && strchr(want.text, ';')
                    ? validateunitlist(sess, want.text, col)
                    : evaluatetyped(sess, &wantunit, want.text, col);
      if (!err) {
        if (people && !strchr(want.text, ';'))
          tell(out.screenonly(), readinghints(sess, want.text));
        break;
      }
      releaseunit(&wantunit);
    }
    if (abandoned) {
      releaseunit(&haveunit);
      continue;
    }
    out.logto(want.text, want.comment);
    bool money = involvescurrency(&haveunit) ||
                 (*want.text && !wantfn && !strchr(want.text, ';') && involvescurrency(&wantunit));
    if (!*want.text) {
      showdefinition(*sess.context, sess.settings.display, sess.settings.number, out, line,
                     &haveunit);
    } else if (strchr(want.text, ';')) {
      convertunitlist(sess, out, line, &haveunit, want.text);
    } else if (wantfn) {
      if (people)
        tell(out.screenonly(), conversionhints(sess, line, &haveunit, want.text, nullptr));
      convertbyfunction(sess, out, line, &haveunit, wantfn);
    } else {
      // Before the answer, which the hint says is likely not what was meant.
      if (people)
        tell(out.screenonly(), conversionhints(sess, line, &haveunit, want.text, &wantunit));
      printconversion(sess.context->db, sess.settings.display, sess.settings.number, out, line,
                      &haveunit, want.text, &wantunit);
      releaseunit(&wantunit);
    }
    noterates(sess, out, money);
    releaseunit(&sess.context->last);
    copyunitvalue(&sess.context->last, &haveunit);
    sess.context->lastset = 1;
    releaseunit(&haveunit);
  }
}

// Rewrites the typographic operators of a command-line expression and
// trims its blanks; the caller has already checked it as UTF-8.
void prepareargument(char *text) {
  normalizeoperators(text);
  trimspaces(text);
}

[[noreturn]] void oneshot(const session &sess, char *havetext, char *wanttext) {
  outputsink out = standardsink(sess);
  replacecontrols(havetext);
  if (wanttext)
    replacecontrols(wanttext);
  if (strwidth(havetext) < 0 || (wanttext && strwidth(wanttext) < 0)) {
    out.error("Error: %s on input\n", "invalid/nonprinting UTF-8");
    exit(1);
  }
  prepareargument(havetext);
  if (wanttext)
    prepareargument(wanttext);
  int inverse;
  if (funcentry *fn = namedfunction(sess.context->db, havetext, &inverse)) {
    describefunction(sess, out, fn, inverse);
    exit(0);
  }
  if (unitlistentry *list = findunitlist(sess.context->db, havetext)) {
    describeunitlist(sess.settings.display, out, list);
    exit(0);
  }
  resetunit(&haveunit);
  resetunit(&wantunit);
  // A person at a terminal reads suggestions and hints on standard error.
  bool people = stderrisatty();
  outputsink aside{stderr, nullptr};
  if (evaluateinput(sess, &haveunit, havetext, -1)) {
    if (people)
      tellfailure(sess, aside, havetext, wanttext, true, true);
    exit(1);
  }
  if (people)
    tell(aside, readinghints(sess, havetext));
  if (sess.settings.run.conformable) {
    tryallunits(sess, &haveunit, nullptr);
    exit(0);
  }
  if (!wanttext) {
    showdefinition(*sess.context, sess.settings.display, sess.settings.number, out, havetext,
                   &haveunit);
    exit(0);
  }
  std::string want = wanttext;
  if (replacealias(sess, want))
    exit(1);
  wanttext = &want[0];
  if (funcentry *fn = findfunction(sess.context->db, wanttext)) {
    if (people)
      tell(aside, conversionhints(sess, havetext, &haveunit, wanttext, nullptr));
    exit(convertbyfunction(sess, out, havetext, &haveunit, fn) ? 1 : 0);
  }
  bool list = sess.settings.display.unitlists && strchr(wanttext, ';');
  sess.context->unknownname = nullptr;
  if (list ? validateunitlist(sess, wanttext, -1) : evaluateinput(sess, &wantunit, wanttext, -1)) {
    if (people && !list)
      tellfailure(sess, aside, wanttext, nullptr, true, true);
    exit(1);
  }
  if (people && !list) {
    tell(aside, readinghints(sess, wanttext));
    tell(aside, conversionhints(sess, havetext, &haveunit, wanttext, &wantunit));
  }
  bool islist = strchr(wanttext, ';');
  bool money = involvescurrency(&haveunit) || (!islist && involvescurrency(&wantunit));
  int failed = islist
                   ? convertunitlist(sess, out, havetext, &haveunit, wanttext)
                   : printconversion(sess.context->db, sess.settings.display, sess.settings.number,
                                     out, havetext, &haveunit, wanttext, &wantunit);
  noterates(sess, out, money && !failed);
  exit(failed ? 1 : 0);
}

}  // namespace

int main(int argc, char **argv) {
  ensurestandardstreams();
  installnewhandler();
  atexit(checkoutput);
  // The session of this run: main never returns (every path ends in
  // exit), so the exit handlers that end the log still find it.
  session sess;
  setdefaults(sess.settings);
  // The program's database and the context its conversions run in; never
  // freed, as the exit handlers may still look names up.
  database &db = *new database;
  sess.context = new evalcontext(db, sess.settings.lexer);
  progname = getprogramname(argv[0]);
  progdir = getprogdir(argv[0], &progpath);
  if (!progdir)
    exit(1);  // said already
  getdatadir();
  setuplocale();
  if (stderrisatty()) {
    const char *variable = nullptr;
    std::string missing = uninstalledlocale(&variable);
    if (!missing.empty()) {
      // en_GB.UTF-8: the language and country, then the code set.
      std::string base = missing.substr(0, missing.find('.'));
      size_t dot = missing.find('.');
      std::string codeset = dot == std::string::npos ? "UTF-8" : missing.substr(dot + 1);
      fprintf(stderr,
              "%s: the locale %s named by %s is not installed, so the measures are those of "
              "en_US and UTF-8 is off; install it with 'localedef -i %s -f %s %s' or the "
              "system's locales package\n",
              progname, missing.c_str(), variable, base.c_str(), codeset.c_str(), missing.c_str());
    }
  }
  homedir = findhome(&homeerror);
  personalname = "unitdef.units";
  // An empty PAGER names no program: the default pager stands in.
  if (const char *envpager = getenv("PAGER"); envpager && *envpager)
    sess.pager = envpager;
  char *havetext = nullptr;
  char *wanttext = nullptr;
  sess.interactive = processargs(sess, argc, argv, &havetext, &wanttext);
  installsignalhandlers();
  if (sess.settings.run.log)
    openlog(sess);

  if (sess.settings.number.format) {
    if (parsenumformat(sess.settings.number))
      exit(1);
  } else {
    if (sess.settings.number.exponential())
      sess.settings.number.digits--;
    setnumformat(sess.settings.number);
  }
  if (sess.settings.display.verbose == 0)
    sess.settings.display.definitionprefix = "";

  if (sess.settings.run.nfiles == 0) {
    std::string mainfile = findunitsfile(SEARCH_REPORT);
    if (mainfile.empty())
      exit(1);
    int exists;
    std::string personal = personalfile("MYUNITSFILE", personalname, 0, &exists);
    int n = 0;
    unitsfiles[n++] = dupstr(mainfile.c_str(), "(main)");
    // The exchange rates, when the updater has fetched them, come right
    // after the main file, so that a personal file can still override.
    std::string currency = findcurrencyfile();
    if (!currency.empty()) {
      unitsfiles[n++] = dupstr(currency.c_str(), "(main)");
      sess.rates = currencyratesdate(currency.c_str());
      if (sess.rates.empty())
        sess.rates = "unknown date";
    }
    if (!personal.empty())
      unitsfiles[n++] = dupstr(personal.c_str(), "(main)");
    unitsfiles[n] = nullptr;
  } else {
    for (int i = 0; i < sess.settings.run.nfiles; i++)
      unitsfiles[i] = dupstr(sess.settings.run.file[i], "(main)");
    unitsfiles[sess.settings.run.nfiles] = nullptr;
  }
  bool nomap = false;
  std::string map = findlocalemap(SEARCH_REPORT, unitsfiles[0], &nomap);
  if (nomap)
    exit(1);  // said already
  if (!map.empty())
    remaplocale(map.c_str());
  if (sess.settings.run.listunits)
    sess.settings.run.quiet = 1;

  int units = 0;
  int prefixes = 0;
  int functions = 0;
  // On the command line the data files' messages (an unknown unit system
  // given with -u, say) are not shown; a person at a terminal reads them
  // on standard error.
  bool messagesaside = !sess.interactive && sess.settings.run.units && sess.settings.run.quiet &&
                       !sess.settings.run.listunits && stderrisatty();
  int savedstdout = -1;
  if (messagesaside) {
    sess.settings.run.quiet = 0;
    savedstdout = stdouttostderr();
  }
  readcontext reading;
  reading.check = sess.settings.run.check;
  reading.quiet = sess.settings.run.quiet;
  reading.log = sess.log;
  int unreadable =
      readdatabase(db, reading, unitsfiles, stderr, false, &units, &prefixes, &functions);
  sess.promptprefix =
      reading.promptprefix.empty() ? nullptr : dupstr(reading.promptprefix.c_str(), "(readunits)");
  if (messagesaside) {
    restorestdout(savedstdout);
    sess.settings.run.quiet = 1;
  }
  if (unreadable)
    exit(1);  // a file that cannot be read, or memory exhausted: said already
  setprompts(sess, &prompts);

  if (sess.settings.run.listunits) {
    tryallunits(sess, nullptr, nullptr);
    exit(0);
  }
  if (!sess.settings.run.quiet)
    standardsink(sess).screenonly().printf(
        "%d units, %d prefixes, %d nonlinear units%s\n\n", units, prefixes, functions,
        sess.interactive && stdinisatty() && stdoutisatty() ? "; type help for help" : "");
  if (sess.settings.run.check) {
    outputsink screen{stdout, nullptr};  // the check is never logged
    checkunits(sess, screen, sess.settings.run.check == 2 || sess.settings.display.verbose == 2);
    exit(0);
  }
  if (sess.interactive) {
    terminalinput = stdinisatty();
    terminaloutput = stdoutisatty();
    sethelpthroughlookup(terminalinput);
    editing = terminalinput && terminaloutput && lineeditavailable();
    if (editing) {
      // History in $HOME/.quorvex_history when HOME is known; the editor
      // leaves it alone when it cannot be written.
      std::string history;
      if (const char *home = getenv("HOME"); home && *home)
        history = std::string(home) + "/.quorvex_history";
      lineeditstart(*sess.context, history.empty() ? nullptr : history.c_str());
      atexit(lineeditstop);
    }
    interactiveloop(sess);
  }
  oneshot(sess, havetext, wanttext);
}
