// lineedit.cc: line editing through libedit's readline interface, with
// history, Tab completion and Ctrl-C that discards the typed line.
#include "driver/lineedit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"

#ifdef QUORVEX_LINEEDIT

#ifndef QUORVEX_LINEEDIT_LINKED
#include <dlfcn.h>
#endif
#include <editline/readline.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

#include "assist/complete.h"

namespace {

// libedit is either linked into the program (a static build, where it costs
// nothing until a line is edited) or opened when line editing is first
// wanted (a dynamic build, so that a program that only converts once, or
// reads a pipe, never loads it).  Each name below stands for the library's
// own through the pointer found there.
struct editlibrary {
  char *(*readline)(const char *);
  void (*using_history)(void);
  int (*add_history)(const char *);
  void (*stifle_history)(int);
  int (*read_history)(const char *);
  int (*write_history)(const char *);
  void (*clear_history)(void);
  HIST_ENTRY *(*history_get)(int);
  int *history_length;
  int *history_base;
  void (*rl_resize_terminal)(void);
  void (*rl_forced_update_display)(void);
  const char **rl_readline_name;
  FILE **rl_outstream;
  char **rl_line_buffer;
  const char **rl_basic_word_break_characters;
  char **rl_completer_word_break_characters;
  rl_completion_func_t **rl_attempted_completion_function;
  int *rl_attempted_completion_over;
  int *rl_completion_append_character;
  int *rl_catch_signals;
  int *rl_catch_sigwinch;
  int (**rl_getc_function)(FILE *);
};
editlibrary edit;

#ifdef QUORVEX_LINEEDIT_LINKED

bool openlibrary() {
  static bool filled = false;
  if (!filled) {
    edit = {readline, using_history, add_history, stifle_history, read_history,
            write_history, clear_history, history_get, &history_length, &history_base,
            rl_resize_terminal, rl_forced_update_display,
            &rl_readline_name, &rl_outstream, &rl_line_buffer,
            &rl_basic_word_break_characters, &rl_completer_word_break_characters,
            &rl_attempted_completion_function, &rl_attempted_completion_over,
            &rl_completion_append_character, &rl_catch_signals, &rl_catch_sigwinch,
            &rl_getc_function};
    filled = true;
  }
  return true;
}

#else

// Opens libedit and finds every name; false when any is missing.
bool openlibrary() {
  static int state = 0;  // 0 not tried, 1 open, -1 failed
  if (state)
    return state > 0;
  state = -1;
  void *library = nullptr;
  for (const char *name : {"libedit.so.2", "libedit.so"})
    if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
      break;
  if (!library)
    return false;
  bool found = true;
  auto find = [&](auto *slot, const char *name) {
    void *symbol = dlsym(library, name);
    if (!symbol)
      found = false;
    memcpy(slot, &symbol, sizeof symbol);
  };
  find(&edit.readline, "readline");
  find(&edit.using_history, "using_history");
  find(&edit.add_history, "add_history");
  find(&edit.stifle_history, "stifle_history");
  find(&edit.read_history, "read_history");
  find(&edit.write_history, "write_history");
  find(&edit.clear_history, "clear_history");
  find(&edit.history_get, "history_get");
  find(&edit.history_length, "history_length");
  find(&edit.history_base, "history_base");
  find(&edit.rl_resize_terminal, "rl_resize_terminal");
  find(&edit.rl_forced_update_display, "rl_forced_update_display");
  find(&edit.rl_readline_name, "rl_readline_name");
  find(&edit.rl_outstream, "rl_outstream");
  find(&edit.rl_line_buffer, "rl_line_buffer");
  find(&edit.rl_basic_word_break_characters, "rl_basic_word_break_characters");
  find(&edit.rl_completer_word_break_characters, "rl_completer_word_break_characters");
  find(&edit.rl_attempted_completion_function, "rl_attempted_completion_function");
  find(&edit.rl_attempted_completion_over, "rl_attempted_completion_over");
  find(&edit.rl_completion_append_character, "rl_completion_append_character");
  find(&edit.rl_catch_signals, "rl_catch_signals");
  find(&edit.rl_catch_sigwinch, "rl_catch_sigwinch");
  find(&edit.rl_getc_function, "rl_getc_function");
  if (found)
    state = 1;
  return found;
}

#endif

#define readline edit.readline
#define using_history edit.using_history
#define add_history edit.add_history
#define stifle_history edit.stifle_history
#define read_history edit.read_history
#define write_history edit.write_history
#define clear_history edit.clear_history
#define history_get edit.history_get
#define history_length (*edit.history_length)
#define history_base (*edit.history_base)
#define rl_resize_terminal edit.rl_resize_terminal
#define rl_forced_update_display edit.rl_forced_update_display
#define rl_readline_name (*edit.rl_readline_name)
#define rl_outstream (*edit.rl_outstream)
#define rl_line_buffer (*edit.rl_line_buffer)
#define rl_basic_word_break_characters (*edit.rl_basic_word_break_characters)
#define rl_completer_word_break_characters (*edit.rl_completer_word_break_characters)
#define rl_attempted_completion_function (*edit.rl_attempted_completion_function)
#define rl_attempted_completion_over (*edit.rl_attempted_completion_over)
#define rl_completion_append_character (*edit.rl_completion_append_character)
#define rl_catch_signals (*edit.rl_catch_signals)
#define rl_catch_sigwinch (*edit.rl_catch_sigwinch)
#define rl_getc_function (*edit.rl_getc_function)

const int HISTORYSIZE = 1000;
const int CTRL_E = 5;  // the editor's move to the end of the line

std::string historypath;  // empty: no history file
bool started = false;

// The history, oldest first: the lines of the file, which belong to no
// prompt, then the lines of this run with the prompt each was typed at.
// Before each read the editor's history is made of the file's lines, then
// the other prompts' lines, then this prompt's own, so that Up brings back
// this prompt's lines first.
struct historyline {
  std::string prompt;
  std::string text;
};
std::vector<historyline> history;
size_t filelines = 0;

// The context names are completed in: the editor's hook takes no argument,
// and there is one terminal per process.
const evalcontext *completing = nullptr;

// Fills the editor's history for prompt, or in typed order when prompt is
// null.
void sethistory(const char *prompt) {
  clear_history();
  for (size_t i = 0; i < filelines; i++)
    add_history(history[i].text.c_str());
  for (int own = 0; own <= 1; own++)
    for (size_t i = filelines; i < history.size(); i++)
      if (!prompt ? own == 0 : (history[i].prompt == prompt) == (own == 1))
        add_history(history[i].text.c_str());
}

// The newest line typed at prompt, or null.
const std::string *lastat(const char *prompt) {
  for (size_t i = history.size(); i-- > filelines;)
    if (history[i].prompt == prompt)
      return &history[i].text;
  return nullptr;
}

// Set by the signal handlers, read by readkey.
volatile sig_atomic_t sigintseen = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t redraw = 0;
volatile sig_atomic_t ending = 0;  // an ending signal that waits for the read to finish

// The terminal's modes while a line is read: as the program left them
// (cooked) and as the editor set them (raw, known once readkey runs).
struct termios cooked;
struct termios raw;
volatile sig_atomic_t cookedknown = 0;
volatile sig_atomic_t rawknown = 0;

// The signals handled while a line is read, and what was installed before.
const int HANDLED[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT};
const int NHANDLED = sizeof HANDLED / sizeof HANDLED[0];
struct sigaction before[NHANDLED];
bool installed[NHANDLED];

// How far the current read is in ending a line after Ctrl-C.
enum interruptstep { INTERRUPT_NONE, INTERRUPT_TOEND, INTERRUPT_ENDED };
interruptstep interrupt = INTERRUPT_NONE;
bool interrupted = false;

void setmodes(const struct termios *modes) {
  tcsetattr(STDIN_FILENO, TCSADRAIN, modes);
}

// libedit's own signal handling is off, as it passes SIGINT on to the
// program; these handlers do its other work: the terminal goes back to the
// program's modes before the process stops, and to the editor's when it
// continues, with the line drawn again.  An ending signal (SIGTERM, SIGHUP,
// SIGQUIT) ends the read, so that lineeditread saves the history and then
// raises it again for the handler installed before.
void onsignal(int sig) {
  switch (sig) {
    case SIGINT:
      sigintseen = 1;
      return;
    case SIGWINCH:
      resized = 1;
      return;
    case SIGCONT:
      if (rawknown)
        setmodes(&raw);
      redraw = 1;
      return;
    case SIGTSTP: {
      if (rawknown)
        tcgetattr(STDIN_FILENO, &raw);
      if (cookedknown)
        setmodes(&cooked);
      struct sigaction stop;
      memset(&stop, 0, sizeof stop);
      stop.sa_handler = SIG_DFL;
      sigemptyset(&stop.sa_mask);
      struct sigaction mine;
      sigaction(SIGTSTP, &stop, &mine);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGTSTP);
      raise(SIGTSTP);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here; SIGCONT resumes
      sigaction(SIGTSTP, &mine, nullptr);
      return;
    }
    default:
      ending = sig;
      return;
  }
}

void installhandlers() {
  struct sigaction catcher;
  memset(&catcher, 0, sizeof catcher);
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;  // no SA_RESTART: a broken read must come back to readkey
  catcher.sa_handler = onsignal;
  for (int i = 0; i < NHANDLED; i++) {
    struct sigaction old;
    sigaction(HANDLED[i], nullptr, &old);
    // A signal the program's parent chose to ignore stays ignored; Ctrl-C
    // at the prompt still throws the line away.
    installed[i] = HANDLED[i] == SIGINT || old.sa_handler != SIG_IGN;
    if (installed[i])
      sigaction(HANDLED[i], &catcher, &before[i]);
  }
}

void restorehandlers() {
  for (int i = 0; i < NHANDLED; i++)
    if (installed[i])
      sigaction(HANDLED[i], &before[i], nullptr);
}

// The editor's source of keys.  A read that SIGINT breaks turns into a
// move to the end of the line and then a newline, which ends the line with
// the text still on screen and "^C" after it; lineeditread then discards
// it.  Multibyte characters are decoded here, as the editor takes one
// character per call.
int readkey(FILE *stream) {
  if (!rawknown && tcgetattr(fileno(stream), &raw) == 0)
    rawknown = 1;
  if (interrupt == INTERRUPT_TOEND) {
    interrupt = INTERRUPT_ENDED;
    fputs("^C", rl_outstream);
    fflush(rl_outstream);
    return '\n';
  }
  mbstate_t state;
  memset(&state, 0, sizeof state);
  for (;;) {
    if (ending)
      return EOF;
    if (sigintseen) {
      sigintseen = 0;
      interrupt = INTERRUPT_TOEND;
      return CTRL_E;
    }
    if (resized) {
      resized = 0;
      rl_resize_terminal();
    }
    if (redraw) {
      redraw = 0;
      rl_forced_update_display();
    }
    char byte;
    ssize_t n = read(fileno(stream), &byte, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n != 1)
      return EOF;
    wchar_t wide;
    size_t used = mbrtowc(&wide, &byte, 1, &state);
    if (used == static_cast<size_t>(-2))
      continue;  // more bytes of this character to come
    if (used == static_cast<size_t>(-1))
      return static_cast<unsigned char>(byte);
    return used == 0 ? 0 : static_cast<int>(wide);
  }
}

// The completion hook: the candidates of assist/complete.h for the word
// before the cursor, as the array the editor expects: the text to put in
// place of the word, then every candidate, then null.
char **completeword(const char *text, int, int end) {
  rl_attempted_completion_over = 1;  // no file-name completion instead
  // end counts characters; the line buffer holds bytes.
  std::string line = rl_line_buffer ? rl_line_buffer : "";
  size_t point = 0;
  mbstate_t state;
  memset(&state, 0, sizeof state);
  for (int i = 0; i < end && point < line.size(); i++) {
    size_t len = mbrlen(line.data() + point, line.size() - point, &state);
    point += (len == 0 || len > line.size() - point) ? 1 : len;  // a bad byte counts as one
  }
  std::vector<std::string> found = completions(*completing, line, point);
  // The editor replaces text: keep only candidates that extend it.
  std::vector<std::string> matches;
  for (std::string &candidate : found)
    if (!strncmp(candidate.c_str(), text, strlen(text)))
      matches.push_back(std::move(candidate));
  if (matches.empty())
    return nullptr;
  std::string stem = completionstem(matches, text);
  size_t slots = matches.size() == 1 ? 2 : matches.size() + 2;
  char **array = static_cast<char **>(mustalloc(slots * sizeof(char *), "(completeword)"));
  size_t k = 0;
  if (matches.size() > 1)
    array[k++] = dupstr(stem.c_str(), "(completeword)");
  for (const std::string &m : matches)
    array[k++] = dupstr(m.c_str(), "(completeword)");
  array[k] = nullptr;
  return array;
}

bool blank(const char *line) {
  return line[strspn(line, " \t")] == 0;
}

char wordbreaks[32];

}  // namespace

bool lineeditavailable() {
  return openlibrary();
}

void lineeditstart(const evalcontext &ctx, const char *historyfile) {
  if (started || !openlibrary())
    return;
  started = true;
  completing = &ctx;
  rl_readline_name = "quorvex";
  rl_catch_signals = 0;
  rl_catch_sigwinch = 0;
  rl_getc_function = readkey;
  rl_attempted_completion_function = completeword;
  snprintf(wordbreaks, sizeof wordbreaks, "%s", completionbreaks);
  rl_basic_word_break_characters = wordbreaks;
  rl_completer_word_break_characters = wordbreaks;
  rl_completion_append_character = ' ';
  using_history();
  stifle_history(HISTORYSIZE);
  if (historyfile) {
    historypath = historyfile;
    read_history(historyfile);
    for (int i = 0; i < history_length; i++)
      if (HIST_ENTRY *entry = history_get(history_base + i); entry && entry->line)
        history.push_back({std::string(), entry->line});
    filelines = history.size();
  }
}

char *lineeditread(const char *prompt) {
  sigintseen = resized = redraw = ending = 0;
  rawknown = 0;
  cookedknown = tcgetattr(STDIN_FILENO, &cooked) == 0;
  interrupt = INTERRUPT_NONE;
  interrupted = false;
  installhandlers();
  sethistory(prompt);
  char *line = readline(prompt);
  restorehandlers();
  if (ending) {
    free(line);
    lineeditstop();
    raise(ending);
    return nullptr;  // only when the handler before lets the program go on
  }
  if (interrupt != INTERRUPT_NONE) {
    interrupt = INTERRUPT_NONE;
    interrupted = true;
    free(line);
    return dupstr("", "(lineeditread)");
  }
  const std::string *last = lastat(prompt);
  if (line && !blank(line) && (!last || *last != line)) {
    history.push_back({prompt, line});
    if (history.size() > filelines + HISTORYSIZE)
      history.erase(history.begin() + static_cast<long>(filelines));
  }
  return line;
}

bool lineeditinterrupted() {
  return interrupted;
}

void lineeditstop() {
  if (!started)
    return;
  started = false;
  if (!historypath.empty()) {
    sethistory(nullptr);
    write_history(historypath.c_str());
  }
}

#else

// Without libedit: the prompt and a plain line, so that a caller that
// reads through here still works.

bool lineeditavailable() {
  return false;
}

void lineeditstart(const evalcontext &, const char *) {}

char *lineeditread(const char *prompt) {
  fputs(prompt, stdout);
  fflush(stdout);
  char *line = nullptr;
  size_t room = 0;
  ssize_t len = getline(&line, &room, stdin);
  if (len < 0) {
    free(line);
    return nullptr;
  }
  if (len > 0 && line[len - 1] == '\n')
    line[len - 1] = 0;
  return line;
}

bool lineeditinterrupted() {
  return false;
}

void lineeditstop() {}

#endif
