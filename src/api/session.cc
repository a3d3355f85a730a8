// session.cc: sessions: their settings by the names of the "set" command,
// and the scope that lends their "_" to the engine for one call.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/capture.h"
#include "api/handles.h"
#include "common/alloc.h"
#include "database/reader.h"
#include "env/textwidth.h"
#include "expr/lexer.h"
#include "algebra/reduce.h"
#include "output/display.h"
#include "output/numformat.h"

namespace {

// Held while databases are opened: reading, the image mapping and
// discovery touch process-wide state.  Conversions take no lock.
std::mutex loadingmutex;

// The UTF-8 locale the engine's multibyte conversions use, made once.
locale_t utf8locale() {
  // The first caller makes the locale, once even when several threads arrive together. When
  // newlocale fails the result is null: setupprocess then sets utf8active to 0 and enginescope
  // leaves the thread's locale as it was.
  static locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return made;
}

const char *const DEFINITIONPREFIX = "        Definition: ";

}  // namespace

// The session owns these three texts and gives them back with free, so whatever is stored in the
// fields must come from the C allocator; a string literal there would break the destructor.
quorvex_session::~quorvex_session() {
  free(state.settings.number.format);
  free(state.settings.number.formatflags);
  free(state.promptprefix);
}

// What the engine reads of the process, set once before the first call
// and only read after: whether text is UTF-8 and the program name that
// messages begin with.
static void setupprocess() {
  static std::once_flag done;
  std::call_once(done, [] {
    utf8active = utf8locale() ? 1 : 0;
    if (!progname)
      progname = "quorvex";
  });
}

// The lock object starts out unlocked and is taken below when there is neither a session nor a
// database. It is a member, so a lock that was taken lasts as long as the scope.
enginescope::enginescope(quorvex_session *s, const quorvex_database *d)
    : hold(loadingmutex, std::defer_lock), owner(s), previous(nullptr) {
  setupprocess();
  if (!s && !d)
    hold.lock();  // opening a database
  // uselocale changes the calling thread alone and returns the locale it replaced, which the
  // destructor puts back. Without a UTF-8 locale previous stays null and nothing is restored.
  if (locale_t utf8 = utf8locale())
    previous = uselocale(utf8);
  // A session lends its own context, so its variables are seen by the call. With a database alone
  // the scope builds a context with default lexer settings and owns it.
  if (s) {
    ctx = s->context.get();
  } else if (d) {
    own.reset(new evalcontext(*d->tables, lexersettings{}));
    ctx = own.get();
  }
  // Clearing unknownname keeps a name left by an earlier failed call from being reported for this
  // one.
  if (ctx) {
    ctx->notes = capture::discard();  // a call that displays points it at its capture
    ctx->unknownname = nullptr;
  }
  if (!s)
    return;
  // Compact output drops the prefix of definitions, as -c does at start-up.
  s->state.settings.display.definitionprefix =
      s->state.settings.display.verbose == 0 ? "" : DEFINITIONPREFIX;
}

// The body runs before the members are destroyed, so ctx is still valid here even when it points
// into own.
enginescope::~enginescope() {
  if (ctx)
    ctx->notes = nullptr;
  if (previous)
    uselocale(previous);
}

// The database must be set before this call, since the rates are taken from it. setnumformat works
// on the number settings that setdefaults has just filled in.
void defaultsession(quorvex_session *s) {
  setdefaults(s->state.settings);
  setnumformat(s->state.settings.number);
  s->state.log = nullptr;
  s->state.interactive = 0;
  s->state.rates = s->database ? s->database->rates : "";
}

// The copy comes from malloc and includes the terminating zero; the receiver releases it with
// free. Null means that memory ran out.
char *copytext(const std::string &text) {
  char *copy = static_cast<char *>(malloc(text.size() + 1));
  if (copy)
    memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

namespace {

// yes/no as the set command reads them: 1, 0, y[es], n[o], on, off.
int readyesno(const char *value) {
  std::string lower = value;
  for (char &c : lower)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // The word may be shortened from the end: "Ye" becomes "ye", whose 2 characters match the start
  // of "yes". The test for empty is needed because strncmp over 0 characters reports a match. "on"
  // must be written in full.
  if (lower == "1" || lower == "on" || (!lower.empty() && lower.size() <= 3 && !strncmp("yes", lower.c_str(), lower.size())))
    return 1;
  if (lower == "0" || lower == "off" || (!lower.empty() && lower.size() <= 2 && !strncmp("no", lower.c_str(), lower.size())))
    return 0;
  return -1;
}

bool readnumber(const char *value, int *n) {
  char *end;
  errno = 0;
  long read = strtol(value, &end, 10);
  // Refused are a text without digits, anything after the number, and a value beyond long (errno)
  // or beyond int. *n is written only on success.
  if (end == value || *end || errno || read < INT_MIN || read > INT_MAX)
    return false;
  *n = static_cast<int>(read);
  return true;
}

// A decimal field of at most MAXFORMATFIELD; advances text.
bool formatfield(const char **text) {
  long n = 0;
  while (isdigit(static_cast<unsigned char>(**text))) {
    // The limit is tested after each digit, so n cannot overflow however long the field is. A
    // field without digits passes, which makes width and precision optional.
    n = n * 10 + (**text - '0');
    if (n > MAXFORMATFIELD)
      return false;
    (*text)++;
  }
  return true;
}

// %[flags][width][.precision]type with a type the C library supports: the
// formats the engine accepts without a word.
bool acceptableformat(const char *text) {
  if (*text++ != '%')
    return false;
  // Leading zeros are skipped as flags here. "%-10.8g" then leaves width 10, precision 8 and the
  // type g, which must be the last character.
  text += strspn(text, "+-# 0");
  if (!formatfield(&text))
    return false;
  if (*text == '.') {
    text++;
    if (!formatfield(&text))
      return false;
  }
  // The test of *text comes first because strchr also finds the terminating zero, which would let
  // "%.8" through without a type.
  return *text && strchr(validtypes(), *text) && !text[1];
}

struct flagsetting {
  const char *name;
  int displaysettings::*field;
};

// Both setting and getting walk this table, so a yes/no field of the display settings needs just
// an entry here to work in both.
const flagsetting FLAGS[] = {
    {"oneline", &displaysettings::oneline},   {"strict", &displaysettings::strict},
    {"unitlists", &displaysettings::unitlists}, {"round", &displaysettings::round},
    {"showfactor", &displaysettings::showfactor},
};

// Changes one setting of sess; "" when done, else why not.
std::string changesetting(session &sess, const char *name, const char *value) {
  settingsrecord &settings = sess.settings;
  for (const flagsetting &f : FLAGS)
    if (!strcmp(name, f.name)) {
      int yes = readyesno(value);
      if (yes < 0)
        return std::string("invalid value (") + value + ") for " + name + "; choices are yes or no";
      settings.display.*f.field = yes;
      return "";
    }
  // The names differ in their first letter, which picks the lexer field to change.
  if (!strcmp(name, "minus") || !strcmp(name, "oldstar")) {
    int yes = readyesno(value);
    if (yes < 0)
      return std::string("invalid value (") + value + ") for " + name + "; choices are yes or no";
    (*name == 'm' ? settings.lexer.minus : settings.lexer.oldstar) = yes;
    return "";
  }
  // compact is another view of verbose: yes stores 0 and no stores 1, so "no" also lowers a
  // verbose of 2 to 1.
  if (!strcmp(name, "compact")) {
    int yes = readyesno(value);
    if (yes < 0)
      return std::string("invalid value (") + value + ") for compact; choices are yes or no";
    settings.display.verbose = yes ? 0 : 1;
    return "";
  }
  if (!strcmp(name, "verbose")) {
    int n;
    if (!readnumber(value, &n) || n < 0 || n > 2)
      return std::string("invalid value (") + value + ") for verbose; range is 0 to 2";
    settings.display.verbose = n;
    return "";
  }
  if (!strcmp(name, "exponential")) {
    int yes = readyesno(value);
    if (yes < 0)
      return std::string("invalid value (") + value + ") for exponential; choices are yes or no";
    setexponential(settings.number, yes);
    return "";
  }
  if (!strcmp(name, "digits")) {
    int n;
    if (!strcmp(value, "max"))
      n = MAXDIGITS;
    else if (!readnumber(value, &n) || n < 1)
      return std::string("invalid value (") + value + ") for digits; a positive integer or max required";
    // The limit depends on the current type letter, so "max" too can be refused under a format
    // that is not e, E, g or G if MAXDIGITS exceeds MAXFORMATFIELD.
    int most = strchr("eEgG", settings.number.formattype) ? MAXDIGITS : MAXFORMATFIELD;
    if (n > most)
      return std::string("invalid value (") + value + ") for digits; maximum for '" +
             settings.number.formattype + "' format is " + std::to_string(most);
    // The exponential format stores one digit less than the significant ones: a request for 8 is
    // compared with a stored 7. When they agree, the format is left untouched.
    if (n - (settings.number.exponential() ? 1 : 0) != settings.number.digits)
      setsignificantdigits(settings.number, n);
    return "";
  }
  if (!strcmp(name, "format")) {
    if (!acceptableformat(value))
      return std::string("invalid number format specification (") + value +
             "); valid specification is %[flags][width][.precision]type";
    // The old text is kept until the new one has parsed, so that a refusal can put it back;
    // exactly one of the two is freed on either path.
    char *old = settings.number.format;
    settings.number.format = dupstr(value, "(quorvex)");
    if (parsenumformat(settings.number)) {
      free(settings.number.format);
      settings.number.format = old;
      return std::string("invalid number format specification (") + value + ")";
    }
    free(old);
    return "";
  }
  return std::string("invalid setting (") + name + ")";
}

}  // namespace

extern "C" {

quorvex_session *quorvex_session_new(quorvex_database *database) {
  if (!database)
    return nullptr;
  quorvex_session *s = new (std::nothrow) quorvex_session;
  if (!s)
    return nullptr;
  s->database = database;
  s->context.reset(new (std::nothrow) evalcontext(*database->tables, lexersettings{}));
  // With nothrow a failed allocation gives null, and the half-built session is deleted before null
  // is returned.
  if (!s->context) {
    delete s;
    return nullptr;
  }
  // state.context is a borrowed pointer; s->context remains the owner and must outlive its use.
  s->state.context = s->context.get();
  defaultsession(s);
  return s;
}

void quorvex_session_free(quorvex_session *session) {
  delete session;
}

quorvex_status quorvex_session_set(quorvex_session *session, const char *name, const char *value,
                                   char **message) {
  // The message is cleared before anything can fail, so the caller finds null after success and
  // may free it in either case.
  if (message)
    *message = nullptr;
  if (!session || !name || !value) {
    if (message)
      *message = copytext("a session, a name and a value are required");
    return QUORVEX_INVALID_ARGUMENT;
  }
  std::string why;
  {
    // The scope derives the definition prefix from verbose on entry, so a change of compact or
    // verbose made inside it reaches the prefix when the next scope opens. The inner block ends
    // the scope before the message is copied.
    enginescope scope(session);
    why = changesetting(session->state, name, value);
  }
  if (why.empty())
    return QUORVEX_OK;
  if (message)
    *message = copytext(why);
  return QUORVEX_INVALID_ARGUMENT;
}

// The answer is a copy the caller must free. Null stands for a missing argument, an unknown name
// or a failed allocation.
char *quorvex_session_get(const quorvex_session *session, const char *name) {
  if (!session || !name)
    return nullptr;
  const settingsrecord &set = session->state.settings;
  const displaysettings &d = set.display;
  for (const flagsetting &f : FLAGS)
    if (!strcmp(name, f.name))
      return copytext(d.*f.field ? "yes" : "no");
  if (!strcmp(name, "minus"))
    return copytext(set.lexer.minus ? "yes" : "no");
  if (!strcmp(name, "oldstar"))
    return copytext(set.lexer.oldstar ? "yes" : "no");
  if (!strcmp(name, "compact"))
    return copytext(d.verbose == 0 ? "yes" : "no");
  if (!strcmp(name, "verbose"))
    return copytext(std::to_string(d.verbose));
  bool exponential = set.number.exponential();
  if (!strcmp(name, "exponential"))
    return copytext(exponential ? "yes" : "no");
  // This adds back the digit that the exponential format leaves out of the stored count: a stored
  // 7 is reported as 8.
  if (!strcmp(name, "digits"))
    return copytext(std::to_string(set.number.digits + (exponential ? 1 : 0)));
  if (!strcmp(name, "format"))
    return copytext(set.number.format ? set.number.format : "");
  return nullptr;
}

}  // extern "C"
