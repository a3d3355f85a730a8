// lineedit.cc: line editing through libedit's readline interface, with
// history, Tab completion and Ctrl-C that discards the typed line.
#include "driver/lineedit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"

#ifdef QUORVEX_LINEEDIT

#include <editline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

#include "search/complete.h"

namespace {

const int HISTORYSIZE = 1000;
const int CTRL_E = 5;  // the editor's move to the end of the line

std::string historypath;  // empty: no history file
bool started = false;
std::string lastline;     // the newest history entry of this run

// Set by the signal handlers, read by readkey.
volatile sig_atomic_t sigintseen = 0;
volatile sig_atomic_t resized = 0;

// How far the current read is in ending a line after Ctrl-C.
enum interruptstep { INTERRUPT_NONE, INTERRUPT_TOEND, INTERRUPT_ENDED };
interruptstep interrupt = INTERRUPT_NONE;
bool interrupted = false;

void oninterrupt(int) {
  sigintseen = 1;
}

void onresize(int) {
  resized = 1;
}

// The editor's source of keys.  libedit's own signal handling is off, so a
// read that SIGINT breaks comes back here: it turns into a move to the end
// of the line and then a newline, which ends the line with the text still
// on screen and "^C" after it; lineeditread then discards it.  Multibyte
// characters are decoded here, as the editor takes one character per call.
int readkey(FILE *stream) {
  if (interrupt == INTERRUPT_TOEND) {
    interrupt = INTERRUPT_ENDED;
    fputs("^C", rl_outstream);
    fflush(rl_outstream);
    return '\n';
  }
  mbstate_t state;
  memset(&state, 0, sizeof state);
  for (;;) {
    if (sigintseen) {
      sigintseen = 0;
      interrupt = INTERRUPT_TOEND;
      return CTRL_E;
    }
    if (resized) {
      resized = 0;
      rl_resize_terminal();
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

// The completion hook: the candidates of search/complete.h for the word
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
    point += len == 0 || len > line.size() - point ? 1 : len;
  }
  std::vector<std::string> found = completions(line, point);
  // The editor replaces text: keep only candidates that extend it.
  std::vector<std::string> matches;
  for (std::string &candidate : found)
    if (!strncmp(candidate.c_str(), text, strlen(text)))
      matches.push_back(std::move(candidate));
  if (matches.empty())
    return nullptr;
  size_t common = matches[0].size();
  for (const std::string &m : matches) {
    size_t i = 0;
    while (i < common && i < m.size() && m[i] == matches[0][i])
      i++;
    common = i;
  }
  size_t slots = matches.size() == 1 ? 2 : matches.size() + 2;
  char **array = static_cast<char **>(mustalloc(slots * sizeof(char *), "(completeword)"));
  size_t k = 0;
  if (matches.size() > 1)
    array[k++] = dupnstr(matches[0].c_str(), common, "(completeword)");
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
  return true;
}

void lineeditstart(const char *historyfile) {
  if (started)
    return;
  started = true;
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
  }
}

char *lineeditread(const char *prompt) {
  struct sigaction catcher;
  memset(&catcher, 0, sizeof catcher);
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;  // no SA_RESTART: the read must come back
  catcher.sa_handler = oninterrupt;
  struct sigaction oldint;
  struct sigaction oldwinch;
  sigintseen = 0;
  interrupt = INTERRUPT_NONE;
  interrupted = false;
  sigaction(SIGINT, &catcher, &oldint);
  catcher.sa_handler = onresize;
  sigaction(SIGWINCH, &catcher, &oldwinch);
  char *line = readline(prompt);
  sigaction(SIGINT, &oldint, nullptr);
  sigaction(SIGWINCH, &oldwinch, nullptr);
  if (interrupt != INTERRUPT_NONE) {
    interrupt = INTERRUPT_NONE;
    interrupted = true;
    free(line);
    return dupstr("", "(lineeditread)");
  }
  if (line && !blank(line) && line != lastline) {
    add_history(line);
    lastline = line;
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
  if (!historypath.empty())
    write_history(historypath.c_str());
}

#else

// Without libedit: the prompt and a plain line, so that a caller that
// reads through here still works.

bool lineeditavailable() {
  return false;
}

void lineeditstart(const char *) {}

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
