// clirunner.cc: the command-line case runner.  It starts the program under test
// once for every case of a .cases file and reports, as a readable diff, where its
// output, exit status or files differ.  tests/cli/README.md describes the format.
// Usage: clirunner <program> <file.cases>; exits 0 when every case passes,
// 1 when one fails, 2 when the case file itself is wrong.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

enum { EXIT_PASS = 0, EXIT_CASEFAILED = 1, EXIT_BADINPUT = 2 };

const double DEFAULTTIMEOUT = 10;      // seconds
const double MAXTIMEOUT = 3600;
const double DRAINGRACE = 1;           // seconds to collect output after a kill
const size_t MAXCAPTURE = 4 << 20;     // bytes kept of each output stream
const int CONTEXTLINES = 3;            // unchanged lines shown around a difference
const int MAXDIFFLINES = 200;          // lines of one diff before it is cut short
const size_t MAXDIFFCELLS = 4000000;   // beyond this the diff pairs lines by position

// ---------------------------------------------------------------------------
// Values: expansions, escapes and argument words

// A value as written, with the line it came from.
struct rawvalue {
  std::string text;
  int lineno = 0;      // 0: not given
  bool regex = false;  // written with a '~' key (out~:, err~:, line~:)
  bool split = false;  // args: rather than arg:
};

// What ${NAME} stands for while one case runs.
struct expansions {
  std::string casedir, home, bindir, program;
};

// How decode reads a value: plain text, a line that may end in \c, or a
// regular expression (which may also end in \c).
enum { VALUE_TEXT, VALUE_LINE, VALUE_REGEX };

static int hexdigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Text that a regular expression matches literally.
static std::string quoteregex(const std::string &text) {
  std::string quoted;
  for (char c : text) {
    if (c && strchr("\\^$.|?*+()[]{}", c))
      quoted += '\\';
    quoted += c;
  }
  return quoted;
}

static const std::string *expansion(const expansions &vars, const std::string &name) {
  if (name == "CASEDIR")
    return &vars.casedir;
  if (name == "HOME")
    return &vars.home;
  if (name == "BINDIR")
    return &vars.bindir;
  if (name == "PROGRAM")
    return &vars.program;
  return nullptr;
}

// Expands ${NAME} and the backslash escapes of raw in one left-to-right pass.
// Nothing is read twice: the text an expansion inserts is never scanned for
// escapes (a path holding a backslash is harmless), and the byte an escape makes
// never starts an expansion (\x24{ is a literal "${").  In a regular expression
// the escapes belong to std::regex, and expansions are quoted to match
// themselves.  *nonewline reports a final \c.  Returns an error message, or ""
// on success.
static std::string decode(const std::string &raw, int mode, const expansions &vars,
                          std::string *value, bool *nonewline) {
  value->clear();
  *nonewline = false;
  for (size_t i = 0; i < raw.size(); i++) {
    char c = raw[i];
    if (c == '$' && i + 1 < raw.size() && raw[i + 1] == '{') {
      size_t end = raw.find('}', i + 2);
      if (end == std::string::npos)
        return "unterminated ${";
      std::string name = raw.substr(i + 2, end - i - 2);
      const std::string *text = expansion(vars, name);
      if (!text)
        return "unknown expansion ${" + name +
               "} (known: ${CASEDIR} ${HOME} ${BINDIR} ${PROGRAM})";
      *value += mode == VALUE_REGEX ? quoteregex(*text) : *text;
      i = end;
      continue;
    }
    if (c != '\\') {
      *value += c;
      continue;
    }
    if (i + 1 == raw.size())
      return "a backslash ends the value (write \\\\ for a backslash)";
    char next = raw[++i];
    if (next == 'c' && i + 1 == raw.size() && mode != VALUE_TEXT) {
      *nonewline = true;
      continue;
    }
    if (mode == VALUE_REGEX) {
      *value += '\\';
      *value += next;
      continue;
    }
    int hi, lo;
    switch (next) {
    case 't':
      *value += '\t';
      break;
    case 'n':
      *value += '\n';
      break;
    case '\\':
      *value += '\\';
      break;
    case 'x':
      if (i + 2 >= raw.size() || (hi = hexdigit(raw[i + 1])) < 0 ||
          (lo = hexdigit(raw[i + 2])) < 0)
        return "\\x needs two hex digits";
      *value += static_cast<char>(hi * 16 + lo);
      i += 2;
      break;
    case 'c':
      return "\\c is allowed only at the end of an in:, out:, err: or line: value";
    default:
      return std::string("unknown escape \\") + next +
             " (known: \\t \\n \\\\ \\xHH, and \\c at the end of a line)";
    }
  }
  return "";
}

// Splits an args: value into raw words at spaces.  '...' and "..." group text
// holding spaces (the two quotes mean the same) and may join other text in one
// word, as in a shell.  An escape is kept whole for decode, so \x27 is a quote
// character inside a word, not a quote mark.
static std::string splitwords(const std::string &raw, std::vector<std::string> *words) {
  std::string word;
  bool inword = false;
  char quote = 0;
  for (size_t i = 0; i < raw.size(); i++) {
    char c = raw[i];
    if (c == '\\' && i + 1 < raw.size()) {
      word += c;
      word += raw[++i];
      inword = true;
    } else if (quote) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inword = true;
    } else if (c == ' ') {
      if (inword)
        words->push_back(word);
      word.clear();
      inword = false;
    } else {
      word += c;
      inword = true;
    }
  }
  if (quote)
    return std::string("unterminated ") + quote + " quote";
  if (inword)
    words->push_back(word);
  return "";
}

// The arguments an args: or arg: value stands for; returns an error message
// or "".
static std::string argwords(const rawvalue &raw, const expansions &vars,
                            std::vector<std::string> *words) {
  std::vector<std::string> parts(1, raw.text);
  std::string error, word;
  bool nonewline;
  if (raw.split) {
    parts.clear();
    if (!(error = splitwords(raw.text, &parts)).empty())
      return error;
  }
  for (const std::string &part : parts) {
    if (!(error = decode(part, VALUE_TEXT, vars, &word, &nonewline)).empty())
      return error;
    words->push_back(word);
  }
  return "";
}

// ---------------------------------------------------------------------------
// Showing bytes

// The length of the valid UTF-8 sequence at text[i], or 0.
static size_t utf8length(const std::string &text, size_t i) {
  unsigned char c = text[i];
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  size_t len;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    lo = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    hi = c == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    lo = c == 0xF0 ? 0x90 : 0x80;
    hi = c == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (i + len > text.size())
    return 0;
  for (size_t k = 1; k < len; k++) {
    unsigned char b = text[i + k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
      return 0;
  }
  return len;
}

// Text written as a case-file value that reproduces it, so an actual line in a
// report can be pasted into a case: tabs, newlines, backslashes, control bytes,
// invalid UTF-8 and trailing spaces become escapes, "${" becomes "\x24{", and a
// missing line end shows as a final \c.
static std::string visible(const std::string &text, bool newline) {
  size_t trailing = text.find_last_not_of(' ') + 1;  // npos + 1 is 0
  std::string shown;
  char hex[8];
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = text[i];
    size_t len;
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if ((c == ' ' && i >= trailing) || c < 0x20 || c == 0x7F ||
               (c == '$' && i + 1 < text.size() && text[i + 1] == '{')) {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
    } else if ((len = utf8length(text, i)) != 0) {
      shown.append(text, i, len);
      i += len - 1;
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  if (!newline)
    shown += "\\c";
  return shown;
}

// The arguments as an args: value that reproduces them.  A word holding a
// space or a quote is quoted, with the quote character that it does not hold
// where possible.
static std::string showargs(const std::vector<std::string> &args) {
  std::string shown;
  for (const std::string &arg : args) {
    std::string text = visible(arg, true);
    if (!shown.empty())
      shown += ' ';
    if (!text.empty() && text.find_first_of(" '\"") == std::string::npos) {
      shown += text;
      continue;
    }
    char quote = text.find('\'') != std::string::npos && text.find('"') == std::string::npos
                     ? '"'
                     : '\'';
    shown += quote;
    for (char c : text)
      if (c == quote)
        shown += quote == '"' ? "\\x22" : "\\x27";
      else
        shown += c;
    shown += quote;
  }
  return shown;
}

static const struct {
  int number;
  const char *name;
} signalnames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"}};

static std::string describesignal(int sig) {
  std::string text = "signal " + std::to_string(sig);
  for (const auto &entry : signalnames)
    if (entry.number == sig)
      return text + " (" + entry.name + ")";
  return text;
}

static std::string describestatus(int waitstatus) {
  if (WIFSIGNALED(waitstatus))
    return describesignal(WTERMSIG(waitstatus));
  return std::to_string(WEXITSTATUS(waitstatus));
}

// ---------------------------------------------------------------------------
// The case file

struct filecheck {
  rawvalue path;
  std::vector<rawvalue> lines;
};

struct testcase {
  int lineno = 0;  // the first key line
  std::string title;
  std::vector<rawvalue> args, env, input, out, err;
  std::vector<filecheck> files;
  rawvalue argv0, cwd;
  bool hasstatus = false, hastimeout = false;
  bool expectsignal = false;
  int expectstatus = 0;  // an exit status, or a signal number
  double timeout = DEFAULTTIMEOUT;
};

struct casefile {
  std::string path;  // as given on the command line
  std::string name;  // its last component
  std::string dir;   // absolute
  std::vector<testcase> cases;
  std::vector<std::string> errors;  // "path:line: message"
};

// Accepts "N" (0-255), "signal N" and "signal NAME" (SIGINT or INT).
static bool parsestatus(const std::string &text, testcase *tc) {
  std::string number = text;
  tc->expectsignal = text.compare(0, 7, "signal ") == 0;
  if (tc->expectsignal) {
    number = text.substr(7);
    for (const auto &entry : signalnames)
      if (number == entry.name || number == entry.name + 3) {
        tc->expectstatus = entry.number;
        return true;
      }
  }
  if (number.empty() || number.size() > 3 ||
      number.find_first_not_of("0123456789") != std::string::npos)
    return false;
  tc->expectstatus = atoi(number.c_str());
  return tc->expectsignal ? tc->expectstatus >= 1 && tc->expectstatus <= 64
                          : tc->expectstatus <= 255;
}

// Records one "key: value" line in tc.  Values are decoded once here, with the
// temporary home still unknown, so that their mistakes are reported before
// anything runs.  Returns an error message, or "".
static std::string addkey(testcase *tc, const std::string &key, const std::string &value,
                          int lineno, const expansions &vars) {
  static const char *const keys[] = {"args", "arg",  "argv0", "in",   "out",   "out~",
                                     "err",  "err~", "status", "env", "file",  "line",
                                     "line~", "cwd", "timeout"};
  if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys))
    return "unknown key \"" + key +
           "\" (known: args arg argv0 in out out~ err err~ status env file line line~ cwd "
           "timeout)";
  rawvalue raw;
  raw.text = value;
  raw.lineno = lineno;
  raw.regex = key.back() == '~';
  raw.split = key == "args";
  int mode = VALUE_TEXT;
  if (raw.regex)
    mode = VALUE_REGEX;
  else if (key == "in" || key == "out" || key == "err" || key == "line")
    mode = VALUE_LINE;

  std::string decoded, error;
  bool nonewline;
  std::vector<std::string> words;
  if (key == "arg" || key == "args")
    error = argwords(raw, vars, &words);
  else if (key != "status" && key != "timeout")
    error = decode(value, mode, vars, &decoded, &nonewline);
  if (!error.empty())
    return error;
  if (raw.regex) {
    try {
      std::regex check(decoded, std::regex::ECMAScript);
    } catch (const std::regex_error &e) {
      return std::string("bad regular expression: ") + e.what();
    }
  }

  if (key == "args" || key == "arg") {
    tc->args.push_back(raw);
  } else if (key == "in") {
    tc->input.push_back(raw);
  } else if (key == "out" || key == "out~") {
    tc->out.push_back(raw);
  } else if (key == "err" || key == "err~") {
    tc->err.push_back(raw);
  } else if (key == "env") {
    if (decoded.empty() || decoded[0] == '=')
      return "env: needs NAME=value, or NAME to unset it";
    tc->env.push_back(raw);
  } else if (key == "file") {
    tc->files.emplace_back();
    tc->files.back().path = raw;
  } else if (key == "line" || key == "line~") {
    if (tc->files.empty())
      return key + ": must follow a file: line";
    tc->files.back().lines.push_back(raw);
  } else if (key == "cwd" || key == "argv0") {
    rawvalue *slot = key == "cwd" ? &tc->cwd : &tc->argv0;
    if (slot->lineno)
      return key + ": given twice";
    *slot = raw;
  } else if (key == "status") {
    if (tc->hasstatus)
      return "status: given twice";
    tc->hasstatus = true;
    if (!parsestatus(value, tc))
      return "status: needs 0-255, \"signal N\" or \"signal NAME\"";
  } else {
    if (tc->hastimeout)
      return "timeout: given twice";
    tc->hastimeout = true;
    char *end;
    tc->timeout = strtod(value.c_str(), &end);
    if (value.empty() || *end || !(tc->timeout > 0 && tc->timeout <= MAXTIMEOUT))
      return "timeout: needs a number of seconds above 0, at most 3600";
  }
  return "";
}

// Splits the file into cases: blank lines end a case, '#' in column 1 starts a
// comment, and the comment line just above a case is its title.
static void parsecases(const std::string &text, const expansions &vars, casefile *cf) {
  testcase current;
  std::string title;
  bool incase = false;
  int lineno = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    lineno++;
    std::string where = cf->path + ":" + std::to_string(lineno) + ": ";

    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (incase)
        cf->cases.push_back(current);
      incase = false;
      title.clear();
      continue;
    }
    if (!line.empty() && line.back() == '\r') {
      cf->errors.push_back(where + "the line ends in a carriage return (DOS line ends?)");
      continue;
    }
    if (line[0] == '#') {
      if (!incase)
        title = line.substr(std::min(line.find_first_not_of("# "), line.size()));
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      cf->errors.push_back(where + "expected \"key: value\"");
      continue;
    }
    if (colon + 1 < line.size() && line[colon + 1] != ' ') {
      cf->errors.push_back(where + "a space must follow \"" + line.substr(0, colon + 1) + "\"");
      continue;
    }
    if (!incase) {
      current = testcase();
      current.lineno = lineno;
      current.title = title;
      incase = true;
    }
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    std::string error = addkey(&current, line.substr(0, colon), value, lineno, vars);
    if (!error.empty())
      cf->errors.push_back(where + error);
  }
  if (incase)
    cf->cases.push_back(current);
  if (cf->cases.empty() && cf->errors.empty())
    cf->errors.push_back(cf->path + ": no cases");
}

// ---------------------------------------------------------------------------
// Running the program

static volatile sig_atomic_t stopsignal = 0;  // set when the runner is asked to stop

static void onstopsignal(int sig) { stopsignal = sig; }

// One run of the program, with every value of its case decoded.
struct invocation {
  std::vector<std::string> argv, env;
  std::string dir, input;
};

struct runresult {
  std::string out, err;
  int waitstatus = 0;
  bool timedout = false;
  bool heldopen = false;  // the timeout came after the program's own exit
  bool truncated = false;
  std::string starterror;  // why the program could not be started
};

static double monotonic() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

static bool makepipe(int fds[2]) {
  if (pipe(fds) != 0) {
    fds[0] = fds[1] = -1;
    return false;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
}

static void closefd(int *fd) {
  if (*fd >= 0)
    close(*fd);
  *fd = -1;
}

// Appends what is waiting on *fd to *text (up to MAXCAPTURE), closing *fd at
// end of file.
static void drain(int *fd, std::string *text, bool *truncated) {
  char buffer[65536];
  ssize_t n = read(*fd, buffer, sizeof buffer);
  if (n > 0) {
    size_t keep = std::min(static_cast<size_t>(n), MAXCAPTURE - text->size());
    text->append(buffer, keep);
    if (keep < static_cast<size_t>(n))
      *truncated = true;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    closefd(fd);
  }
}

// Writes the next part of input to the non-blocking *fd, closing it when all
// is written or the program has closed its end.
static void feed(int *fd, const std::string &input, size_t *written) {
  ssize_t n = write(*fd, input.data() + *written, std::min<size_t>(input.size() - *written, 65536));
  if (n > 0)
    *written += n;
  else if (n < 0 && errno != EINTR && errno != EAGAIN)
    closefd(fd);  // EPIPE: the program stopped reading, which is its own business
  if (*written == input.size())
    closefd(fd);
}

// Runs program as run describes (exactly its argv and environment, in its
// folder), writing the input while collecting standard output and error, so
// that no amount of either can stall it.  The program leads its own process
// group, and the whole group is killed when it outlives timeout or when the
// case ends, so no background process it leaves can disturb the next case.
static runresult runprogram(const std::string &program, const invocation &run, double timeout) {
  runresult result;
  const std::string &dir = run.dir, &input = run.input;
  std::vector<char *> args, env;
  for (const std::string &arg : run.argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  for (const std::string &var : run.env)
    env.push_back(const_cast<char *>(var.c_str()));
  env.push_back(nullptr);

  int inpipe[2] = {-1, -1}, outpipe[2] = {-1, -1}, errpipe[2] = {-1, -1}, failpipe[2] = {-1, -1};
  bool piped = makepipe(inpipe) && makepipe(outpipe) && makepipe(errpipe) && makepipe(failpipe);
  pid_t pid = piped ? fork() : -1;
  if (pid < 0) {
    result.starterror = std::string(piped ? "fork: " : "pipe: ") + strerror(errno);
    for (int *ends : {inpipe, outpipe, errpipe, failpipe}) {
      closefd(&ends[0]);
      closefd(&ends[1]);
    }
    return result;
  }
  if (pid == 0) {
    // The program starts as if from a clean shell: default signal actions,
    // nothing blocked, its own process group.  A crash leaves no core file in
    // the case folder.
    setpgid(0, 0);
    struct rlimit nocore = {0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    for (int sig = 1; sig < NSIG; sig++)
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(inpipe[0], 0);
    dup2(outpipe[1], 1);
    dup2(errpipe[1], 2);
    int report[2] = {0, 0};  // the step that failed, and its errno
    if (chdir(dir.c_str()) == 0) {
      report[0] = 1;
      execve(program.c_str(), args.data(), env.data());
    }
    report[1] = errno;
    ssize_t ignored = write(failpipe[1], report, sizeof report);
    (void)ignored;
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so the group exists before any kill
  close(inpipe[0]);
  close(outpipe[1]);
  close(errpipe[1]);
  close(failpipe[1]);
  int infd = inpipe[1], outfd = outpipe[0], errfd = errpipe[0];

  int report[2];
  ssize_t got;
  while ((got = read(failpipe[0], report, sizeof report)) < 0 && errno == EINTR) {
  }
  close(failpipe[0]);
  if (got == sizeof report) {  // exec closes the pipe unread when it succeeds
    result.starterror = (report[0] == 0 ? "cannot enter " + dir : "cannot run " + program) +
                        ": " + strerror(report[1]);
    closefd(&infd);
    closefd(&outfd);
    closefd(&errfd);
    while (waitpid(pid, &result.waitstatus, 0) < 0 && errno == EINTR) {
    }
    return result;
  }

  fcntl(infd, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty())
    closefd(&infd);
  double deadline = monotonic() + timeout;
  bool exited = false, killed = false;
  for (;;) {
    if (!exited) {  // look without reaping, so the group id stays ours
      siginfo_t info;
      info.si_pid = 0;
      exited = waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }
    if ((exited || killed) && outfd < 0 && errfd < 0)
      break;
    double left = deadline - monotonic();
    if (!killed && (left <= 0 || stopsignal)) {
      result.timedout = !stopsignal;
      result.heldopen = exited;
      kill(-pid, SIGKILL);
      killed = true;
      closefd(&infd);
      deadline = monotonic() + DRAINGRACE;  // to collect what is still in the pipes
      continue;
    }
    if (killed && left <= 0)
      break;  // a process outside the group holds the pipes open
    pollfd fds[3];
    int count = 0;
    if (infd >= 0)
      fds[count++] = {infd, POLLOUT, 0};
    if (outfd >= 0)
      fds[count++] = {outfd, POLLIN, 0};
    if (errfd >= 0)
      fds[count++] = {errfd, POLLIN, 0};
    // With every pipe closed only the exit is awaited, which poll cannot see.
    int waitms = count ? static_cast<int>(std::ceil(left * 1000)) : 10;
    if (poll(fds, count, waitms) < 0)
      continue;  // EINTR: stopsignal is checked above
    for (int k = 0; k < count; k++) {
      if (!fds[k].revents)
        continue;
      if (fds[k].fd == infd)
        feed(&infd, input, &written);
      else if (fds[k].fd == outfd)
        drain(&outfd, &result.out, &result.truncated);
      else
        drain(&errfd, &result.err, &result.truncated);
    }
  }

  kill(-pid, SIGKILL);  // anything the program left running in its group
  closefd(&infd);
  closefd(&outfd);
  closefd(&errfd);
  while (waitpid(pid, &result.waitstatus, 0) < 0 && errno == EINTR) {
  }
  return result;
}

static int removeentry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

static void removetree(const std::string &dir) {
  nftw(dir.c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS);
}

// ---------------------------------------------------------------------------
// Comparing and reporting

// One expected line, joined from the values of consecutive lines when all but
// the last end in \c.
struct expectline {
  std::string literal;  // the text, when no part is a regular expression
  std::string pattern;  // the whole line as a regular expression
  std::string shown;    // how a report shows it
  bool regex = false;
  bool newline = true;
  int parts = 0;
  std::regex compiled;
};

struct actualline {
  std::string text;
  bool newline;
};

// Builds the expected lines of a stream or file; returns an error message or "".
static std::string expectedlines(const std::vector<rawvalue> &values, const expansions &vars,
                                 std::vector<expectline> *lines) {
  bool open = false;  // the last line ended in \c and continues
  for (const rawvalue &raw : values) {
    std::string text;
    bool nonewline;
    std::string error =
        decode(raw.text, raw.regex ? VALUE_REGEX : VALUE_LINE, vars, &text, &nonewline);
    if (!error.empty())
      return "line " + std::to_string(raw.lineno) + ": " + error;
    if (!open)
      lines->emplace_back();
    expectline &line = lines->back();
    line.parts++;
    if (raw.regex) {
      line.regex = true;
      line.pattern += "(?:" + text + ")";
    } else {
      line.literal += text;
      line.pattern += quoteregex(text);
    }
    line.shown = line.regex ? (line.parts == 1 ? text : line.pattern)
                            : visible(line.literal, true);
    line.newline = !nonewline;
    open = nonewline;
  }
  for (expectline &line : *lines) {
    if (!line.newline)
      line.shown += "\\c";
    if (line.regex) {
      try {
        line.compiled = std::regex(line.pattern, std::regex::ECMAScript);
      } catch (const std::regex_error &e) {
        return std::string("bad regular expression: ") + e.what();
      }
    }
  }
  return "";
}

static std::vector<actualline> actuallines(const std::string &text) {
  std::vector<actualline> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

static bool matches(const expectline &want, const actualline &got) {
  if (want.newline != got.newline)
    return false;
  return want.regex ? std::regex_match(got.text, want.compiled) : want.literal == got.text;
}

// A step of a diff: a line both sides share, one only expected, one only actual.
enum { STEP_SAME, STEP_EXPECTED, STEP_ACTUAL };

struct diffstep {
  int kind;
  size_t want, got;
};

// The shortest edit from want to got, as a longest common subsequence of the
// part between the shared first and last lines; a very large middle is paired
// line by line instead.
static std::vector<diffstep> diff(const std::vector<expectline> &want,
                                  const std::vector<actualline> &got) {
  size_t n = want.size(), m = got.size(), head = 0, tail = 0;
  while (head < n && head < m && matches(want[head], got[head]))
    head++;
  while (tail < n - head && tail < m - head && matches(want[n - 1 - tail], got[m - 1 - tail]))
    tail++;
  std::vector<diffstep> steps;
  for (size_t k = 0; k < head; k++)
    steps.push_back({STEP_SAME, k, k});

  size_t a = n - head - tail, b = m - head - tail;
  if (a * b <= MAXDIFFCELLS) {
    // lcs(i, j): the length of the longest common subsequence of the middle
    // lines from i and from j on.
    size_t width = b + 1;
    std::vector<unsigned> common((a + 1) * width, 0);
    std::vector<char> same(a * b);
    auto lcs = [&](size_t i, size_t j) -> unsigned & { return common[i * width + j]; };
    for (size_t i = a; i-- > 0;)
      for (size_t j = b; j-- > 0;) {
        same[i * b + j] = matches(want[head + i], got[head + j]);
        lcs(i, j) = same[i * b + j] ? lcs(i + 1, j + 1) + 1
                                    : std::max(lcs(i + 1, j), lcs(i, j + 1));
      }
    for (size_t i = 0, j = 0; i < a || j < b;) {
      if (i < a && j < b && same[i * b + j])
        steps.push_back({STEP_SAME, head + i++, head + j++});
      else if (i < a && (j == b || lcs(i + 1, j) >= lcs(i, j + 1)))
        steps.push_back({STEP_EXPECTED, head + i++, 0});
      else
        steps.push_back({STEP_ACTUAL, 0, head + j++});
    }
  } else {
    for (size_t k = 0; k < std::max(a, b); k++) {
      if (k < a && k < b && matches(want[head + k], got[head + k])) {
        steps.push_back({STEP_SAME, head + k, head + k});
        continue;
      }
      if (k < a)
        steps.push_back({STEP_EXPECTED, head + k, 0});
      if (k < b)
        steps.push_back({STEP_ACTUAL, 0, head + k});
    }
  }
  for (size_t k = tail; k > 0; k--)
    steps.push_back({STEP_SAME, n - k, m - k});
  return steps;
}

// Appends to *report the diff of a stream or file whose lines do not match:
// "- " lines are expected only, "+ " lines actual only, and a few shared lines
// around each difference give context.  Returns false when all lines match.
static bool reportdiff(const std::string &heading, const std::string &key,
                       const std::vector<expectline> &want, const std::vector<actualline> &got,
                       std::string *report) {
  std::vector<diffstep> steps = diff(want, got);
  std::vector<bool> show(steps.size(), false);
  bool differs = false;
  for (size_t k = 0; k < steps.size(); k++)
    if (steps[k].kind != STEP_SAME) {
      differs = true;
      size_t from = k > CONTEXTLINES ? k - CONTEXTLINES : 0;
      for (size_t c = from; c < steps.size() && c <= k + CONTEXTLINES; c++)
        show[c] = true;
    }
  if (!differs)
    return false;

  *report += "  " + heading + " (- expected, + actual):\n";
  int printed = 0;
  for (size_t k = 0; k < steps.size(); k++) {
    if (!show[k]) {
      size_t hidden = 0;
      while (k < steps.size() && !show[k])
        hidden++, k++;
      *report += "      ... " + std::to_string(hidden) + " matching line" +
                 (hidden == 1 ? "" : "s") + "\n";
      if (k == steps.size())
        break;
    }
    if (++printed > MAXDIFFLINES) {
      *report += "    ... (the rest of this diff is not shown)\n";
      break;
    }
    const diffstep &step = steps[k];
    if (step.kind == STEP_EXPECTED) {
      const expectline &line = want[step.want];
      *report += "    - " + key + (line.regex ? "~" : "") + ": " + line.shown + "\n";
    } else {
      const actualline &line = got[step.got];
      *report += std::string(step.kind == STEP_SAME ? "      " : "    + ") + key + ": " +
                 visible(line.text, line.newline) + "\n";
    }
  }
  return true;
}

// Compares expected values with actual text, appending any difference to
// *report.
static void compare(const std::string &heading, const std::string &key,
                    const std::vector<rawvalue> &values, const std::string &actual,
                    const expansions &vars, std::string *report) {
  std::vector<expectline> want;
  std::string error = expectedlines(values, vars, &want);
  if (!error.empty())
    *report += "  " + heading + ": " + error + "\n";
  else
    reportdiff(heading, key, want, actuallines(actual), report);
}

static bool readfile(const std::string &path, std::string *text, std::string *error) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = strerror(errno);
    return false;
  }
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text->append(buffer, n);
  if (n < 0)
    *error = strerror(errno);
  close(fd);
  return n == 0;
}

static std::string absolutepath(const std::string &path) {
  if (!path.empty() && path[0] == '/')
    return path;
  char *cwd = getcwd(nullptr, 0);
  std::string full = cwd ? cwd : ".";
  free(cwd);
  std::string rest = path;
  while (rest.compare(0, 2, "./") == 0)
    rest.erase(0, 2);
  return rest.empty() || rest == "." ? full : full + "/" + rest;
}

static std::string parentdir(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Decodes the values of tc; they decode cleanly, as parsecases has checked them.
static invocation prepare(const casefile &cf, const testcase &tc, const std::string &program,
                          const expansions &vars) {
  invocation run;
  std::string value;
  bool nonewline;
  run.argv.push_back(program);
  if (tc.argv0.lineno)
    decode(tc.argv0.text, VALUE_TEXT, vars, &run.argv[0], &nonewline);
  for (const rawvalue &raw : tc.args)
    argwords(raw, vars, &run.argv);

  // HOME first; then each env: line sets a variable in place or appends it,
  // or without '=' unsets it.
  run.env.push_back("HOME=" + vars.home);
  // With QUORVEX_CASES_CACHE set, each case keeps its database image in a
  // folder of its own there, so that a second round of the same cases runs
  // from the images the first one wrote.
  if (const char *cache = getenv("QUORVEX_CASES_CACHE"))
    run.env.push_back(std::string("XDG_CACHE_HOME=") + cache + "/" + cf.name + "-" +
                      std::to_string(tc.lineno));
  for (const rawvalue &raw : tc.env) {
    decode(raw.text, VALUE_TEXT, vars, &value, &nonewline);
    size_t eq = value.find('=');
    std::string prefix = value.substr(0, eq) + "=";
    auto slot = std::find_if(run.env.begin(), run.env.end(), [&](const std::string &var) {
      return var.compare(0, prefix.size(), prefix) == 0;
    });
    if (eq == std::string::npos) {
      if (slot != run.env.end())
        run.env.erase(slot);
    } else if (slot != run.env.end()) {
      *slot = value;
    } else {
      run.env.push_back(value);
    }
  }

  run.dir = cf.dir;
  if (tc.cwd.lineno) {
    decode(tc.cwd.text, VALUE_TEXT, vars, &value, &nonewline);
    run.dir = !value.empty() && value[0] == '/' ? value : cf.dir + "/" + value;
  }
  for (const rawvalue &raw : tc.input) {
    decode(raw.text, VALUE_LINE, vars, &value, &nonewline);
    run.input += nonewline ? value : value + "\n";
  }
  return run;
}

// Appends to *report every way in which result differs from what tc expects.
static void check(const testcase &tc, const expansions &vars, const invocation &run,
                  const runresult &result, std::string *report) {
  int status = result.waitstatus;
  bool signalled = WIFSIGNALED(status);
  if (result.timedout) {
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%g", tc.timeout);
    *report += std::string("  timed out after ") + seconds + " s: " +
               (result.heldopen ? "the program exited, but a process it started kept its "
                                  "output open; that process was killed\n"
                                : "the program was killed\n");
  } else if (signalled != tc.expectsignal ||
             (signalled ? WTERMSIG(status) : WEXITSTATUS(status)) != tc.expectstatus) {
    *report += "  status: expected " +
               (tc.expectsignal ? describesignal(tc.expectstatus)
                                : std::to_string(tc.expectstatus)) +
               ", got " + describestatus(status) + "\n";
  }
  if (result.truncated)
    *report += "  (output beyond " + std::to_string(MAXCAPTURE >> 20) + " MiB was dropped)\n";
  compare("stdout", "out", tc.out, result.out, vars, report);
  compare("stderr", "err", tc.err, result.err, vars, report);

  for (const filecheck &file : tc.files) {
    std::string value, content, error;
    bool nonewline;
    decode(file.path.text, VALUE_TEXT, vars, &value, &nonewline);
    std::string path = !value.empty() && value[0] == '/' ? value : run.dir + "/" + value;
    std::string heading = "file " + file.path.text;
    if (!readfile(path, &content, &error))
      *report += "  " + heading + ": cannot read it: " + error + "\n";
    else
      compare(heading, "line", file.lines, content, vars, report);
  }
}

// Runs one case in a fresh temporary home, which is removed afterwards;
// returns the report of its failure, or "" when it passes.
static std::string runcase(const casefile &cf, const testcase &tc, const std::string &program,
                           const std::string &tmpdir) {
  std::string home = tmpdir + "/clirunner.XXXXXX";
  if (!mkdtemp(&home[0]))
    return "  cannot make a temporary home in " + tmpdir + ": " + strerror(errno) + "\n";
  expansions vars = {cf.dir, home, parentdir(program), program};
  invocation run = prepare(cf, tc, program, vars);
  runresult result = runprogram(program, run, tc.timeout);

  std::vector<std::string> args(run.argv.begin() + 1, run.argv.end());
  std::string report;
  if (!result.starterror.empty())
    report = "  " + result.starterror + "\n";
  else
    check(tc, vars, run, result, &report);
  removetree(home);
  if (report.empty())
    return "";
  return "  args:" + (args.empty() ? "" : " " + showargs(args)) + "\n" + report;
}

// ---------------------------------------------------------------------------

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: clirunner <program> <file.cases>\n");
    return EXIT_BADINPUT;
  }
  for (int fd = 0; fd <= 2; fd++)  // so no pipe of ours lands on a standard stream
    if (fcntl(fd, F_GETFD) < 0)
      open("/dev/null", O_RDWR);
  signal(SIGPIPE, SIG_IGN);  // a program that ignores its input must not stop us
  const int stopsignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int sig : stopsignals) {
    struct sigaction action, old;
    memset(&action, 0, sizeof action);
    action.sa_handler = onstopsignal;  // no SA_RESTART: poll must wake up
    sigemptyset(&action.sa_mask);
    if (sigaction(sig, &action, &old) == 0 && old.sa_handler == SIG_IGN)
      sigaction(sig, &old, nullptr);  // keep a signal that our caller ignores
  }

  std::string program = absolutepath(argv[1]);
  if (access(program.c_str(), X_OK) != 0) {
    fprintf(stderr, "clirunner: cannot run %s: %s\n", program.c_str(), strerror(errno));
    return EXIT_BADINPUT;
  }
  casefile cf;
  cf.path = argv[2];
  cf.name = cf.path.substr(cf.path.rfind('/') + 1);  // npos + 1 is 0
  cf.dir = parentdir(absolutepath(cf.path));
  std::string text, error;
  if (!readfile(cf.path, &text, &error)) {
    fprintf(stderr, "clirunner: cannot read %s: %s\n", cf.path.c_str(), error.c_str());
    return EXIT_BADINPUT;
  }
  const char *tmp = getenv("TMPDIR");
  std::string tmpdir = tmp && *tmp ? tmp : "/tmp";
  expansions placeholders = {cf.dir, tmpdir + "/clirunner.XXXXXX", parentdir(program), program};
  parsecases(text, placeholders, &cf);
  if (!cf.errors.empty()) {
    for (const std::string &message : cf.errors)
      printf("%s\n", message.c_str());
    printf("cli: the case file has errors; nothing was run (%s)\n", cf.name.c_str());
    return EXIT_BADINPUT;
  }

  int failed = 0;
  for (const testcase &tc : cf.cases) {
    std::string report = runcase(cf, tc, program, tmpdir);
    if (stopsignal) {
      fflush(stdout);
      signal(stopsignal, SIG_DFL);
      raise(stopsignal);
    }
    if (report.empty())
      continue;
    failed++;
    std::string message = cf.path + ":" + std::to_string(tc.lineno) + ": case failed" +
                          (tc.title.empty() ? "" : ": " + tc.title) + "\n" + report + "\n";
    fwrite(message.data(), 1, message.size(), stdout);
    fflush(stdout);
  }
  size_t total = cf.cases.size();
  if (failed) {
    printf("cli: %d of %zu case%s failed (%s)\n", failed, total, total == 1 ? "" : "s",
           cf.name.c_str());
    return EXIT_CASEFAILED;
  }
  printf("cli: %zu case%s passed (%s)\n", total, total == 1 ? "" : "s", cf.name.c_str());
  return EXIT_PASS;
}
