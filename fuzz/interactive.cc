// interactive.cc: libFuzzer harness for the interactive loop of the real
// program.  Each input is the standard input of one run of the quorvex
// program, built with the same sanitizers, in a process of its own.  The
// harness aborts when that process dies of a signal, prints a sanitizer
// report (each one aborts the program), or has not ended after the time
// limit.
//
// A first line "#args ..." (a comment to the program) adds command-line
// options from a fixed list, so that the number format, the display settings
// and the one-shot mode vary too.  libFuzzer cannot see the program's own
// coverage; the harness feeds it the shapes of the output lines instead.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sanitizer/common_interface_defs.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::string program;
std::string unitsfile;
std::string folder;
std::string logpath;
int timelimit = 1900;  // ms; below libFuzzer's -timeout=2
std::vector<std::string> environment;

// libFuzzer counts each nonzero byte of this section as a feature, with the
// same buckets of hit counts as its edge counters.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t outputshapes[1 << 14];

const size_t KEPTOUTPUT = 1 << 18;  // bytes of each stream kept for the checks

// Options that may follow "#args": none writes a file or reads another
// database.  The ones in WITHVALUE take the next word as their value.
const char *const ALLOWED[] = {
    "-1", "-e", "-m", "-n", "-p", "-q", "-r", "-s", "-S", "-t", "-v", "--compact",
    "--conformable", "--oldstar", "--newstar", "--round", "--strict", "--terse",
    "--verbose", "--one-line", "--exponential", "--minus", "--product", "--nolists",
    "--show-factor", "--quiet"};
const char *const WITHVALUE[] = {"-o", "-d", "-u", "-l", "--output-format", "--digits",
                                 "--units", "--locale"};

bool listed(const std::string &word, const char *const *list, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (word == list[i])
      return true;
  return false;
}

// The arguments of one run: the fixed ones, then the allowed words of the
// "#args" line.  Words that are no option are the one-shot expressions.
std::vector<std::string> arguments(std::string_view input) {
  std::vector<std::string> args = {program, "-f", unitsfile, "--log", logpath};
  const std::string_view mark = "#args ";
  if (input.substr(0, mark.size()) != mark)
    return args;
  std::string_view line = input.substr(mark.size(), input.find('\n') - mark.size());
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size() && words.size() < 8) {
    size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos)
      break;
    size_t end = line.find(' ', start);
    words.emplace_back(line.substr(start, end - start));
    pos = end == std::string_view::npos ? line.size() : end;
  }
  for (size_t i = 0; i < words.size(); i++) {
    const std::string &word = words[i];
    if (listed(word, WITHVALUE, sizeof WITHVALUE / sizeof *WITHVALUE) && i + 1 < words.size()) {
      args.push_back(word);
      args.push_back(words[++i]);
    } else if (listed(word, ALLOWED, sizeof ALLOWED / sizeof *ALLOWED) ||
               (!word.empty() && word[0] != '-')) {
      args.push_back(word);
    }
  }
  return args;
}

// A coarse picture of one line: the prompts dropped, each run of digits read
// as one '9', at most 24 characters.  Its hash picks a counter.
void countshape(std::string_view line, uint32_t salt) {
  for (const std::string_view prompt : {std::string_view("You have: "), std::string_view("You want: ")})
    while (line.substr(0, prompt.size()) == prompt)
      line.remove_prefix(prompt.size());
  uint32_t hash = 2166136261u ^ salt;
  int kept = 0;
  bool indigits = false;
  for (size_t i = 0; i < line.size() && kept < 24; i++) {
    char c = line[i];
    bool digit = c >= '0' && c <= '9';
    if (digit && indigits)
      continue;
    indigits = digit;
    hash = (hash ^ static_cast<uint8_t>(digit ? '9' : c)) * 16777619u;
    kept++;
  }
  uint8_t &counter = outputshapes[hash % sizeof outputshapes];
  if (counter < 255)
    counter++;
}

void countlines(const std::string &text, uint32_t salt) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    countshape(std::string_view(text).substr(start, end - start), salt);
    start = end + 1;
  }
}

long long now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Ends the run: the program's process group, so that a pager goes too.
void killchild(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

// What one run gave.
struct runresult {
  std::string out;      // the first KEPTOUTPUT bytes of standard output
  std::string err;      // the first KEPTOUTPUT bytes of standard error
  bool timedout = false;
  int status = 0;
};

void append(std::string &kept, const char *data, size_t n) {
  if (kept.size() < KEPTOUTPUT)
    kept.append(data, std::min(n, KEPTOUTPUT - kept.size()));
}

runresult runprogram(const std::vector<std::string> &args, std::string_view input) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    perror("fuzz_interactive: pipe");
    abort();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (const std::string &entry : environment)
    envp.push_back(const_cast<char *>(entry.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int failed = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (failed) {
    fprintf(stderr, "fuzz_interactive: cannot start %s: %s\n", program.c_str(), strerror(failed));
    abort();
  }
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  runresult result;
  size_t written = 0;
  int tochild = in[1];
  if (input.empty()) {
    close(tochild);
    tochild = -1;
  }
  int fromout = out[0];
  int fromerr = err[0];
  long long deadline = now() + timelimit;
  char chunk[65536];
  while (fromout >= 0 || fromerr >= 0) {
    long long left = deadline - now();
    if (left <= 0) {
      result.timedout = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (tochild >= 0)
      fds[n++] = {tochild, POLLOUT, 0};
    if (fromout >= 0)
      fds[n++] = {fromout, POLLIN, 0};
    if (fromerr >= 0)
      fds[n++] = {fromerr, POLLIN, 0};
    if (poll(fds, n, static_cast<int>(left)) < 0 && errno != EINTR) {
      perror("fuzz_interactive: poll");
      abort();
    }
    for (int i = 0; i < n; i++) {
      if (!fds[i].revents)
        continue;
      int fd = fds[i].fd;
      if (fd == tochild) {
        ssize_t w = write(fd, input.data() + written, input.size() - written);
        if (w > 0)
          written += static_cast<size_t>(w);
        if ((w < 0 && errno != EAGAIN) || written == input.size()) {
          close(tochild);  // end of input, or the program stopped reading
          tochild = -1;
        }
        continue;
      }
      ssize_t r = read(fd, chunk, sizeof chunk);
      if (r > 0) {
        append(fd == fromout ? result.out : result.err, chunk, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        close(fd);
        (fd == fromout ? fromout : fromerr) = -1;
      }
    }
  }
  // The streams closed; the program itself may still be running.
  while (!result.timedout) {
    pid_t done = waitpid(pid, &result.status, WNOHANG);
    if (done == pid)
      break;
    if (now() >= deadline)
      result.timedout = true;
    else
      usleep(1000);
  }
  if (result.timedout) {
    killchild(pid);
    waitpid(pid, &result.status, 0);
  }
  for (int fd : {tochild, fromout, fromerr})
    if (fd >= 0)
      close(fd);
  return result;
}

// Where the sanitizer report begins in the program's standard error: the
// first line that starts "==PID==ERROR: " or "FILE:LINE:COL: runtime error: ",
// else the start.  Only looked for once the program died of a signal (every
// report aborts), so that echoed input never passes for a report.
size_t reportstart(const std::string &err) {
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    std::string_view line = std::string_view(err).substr(start, end - start);
    size_t pid = line.find_first_not_of("0123456789", 2);
    if (line.substr(0, 2) == "==" && pid != std::string_view::npos && pid > 2 &&
        line.substr(pid, 9) == "==ERROR: ")
      return start;
    size_t colon = line.find(": runtime error: ");
    if (colon != std::string_view::npos && line.find(' ') > colon)
      return start;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return 0;
}

// The folder holds the log and the home, where the program keeps its cache.
void removefolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

[[noreturn]] void fail(const std::vector<std::string> &args, const char *what, const std::string &detail) {
  removefolder();  // abort skips the exit handlers
  fprintf(stderr, "==quorvex-fuzz== %s\n==quorvex-fuzz== command:", what);
  for (const std::string &arg : args)
    fprintf(stderr, " %s", arg.c_str());
  fprintf(stderr, "\n%s\n", detail.c_str());
  abort();
}

std::string fromenv(const char *name, const char *fallback) {
  const char *value = getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

int LLVMFuzzerInitialize(int *, char ***) {
  program = fromenv("QUORVEX_FUZZ_PROGRAM", QUORVEX_FUZZ_PROGRAM);
  unitsfile = fromenv("QUORVEX_FUZZ_UNITS", QUORVEX_FUZZ_UNITSFILE);
  timelimit = atoi(fromenv("QUORVEX_FUZZ_CHILD_MS", "1900").c_str());
  if (access(program.c_str(), X_OK) || access(unitsfile.c_str(), R_OK)) {
    fprintf(stderr, "fuzz_interactive: need the program '%s' and the database '%s'\n",
            program.c_str(), unitsfile.c_str());
    exit(1);
  }
  char name[] = "/tmp/quorvex-interactive-XXXXXX";
  if (!mkdtemp(name)) {
    perror("fuzz_interactive: mkdtemp");
    exit(1);
  }
  folder = name;
  mkdir((folder + "/home").c_str(), 0700);
  logpath = folder + "/log";
  atexit(removefolder);
  __sanitizer_set_death_callback(removefolder);
  signal(SIGPIPE, SIG_IGN);
  // A home of its own, which keeps the program's database image from one run
  // to the next, a pager that shows nothing, and sanitizers that end the
  // program by abort at the first report.
  environment = {
      "HOME=" + folder + "/home",
      "PATH=/usr/bin:/bin",
      "PAGER=true",
      "LC_ALL=C.UTF-8",
      "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:hard_rss_limit_mb=1024:"
      "max_allocation_size_mb=1024:allocator_may_return_null=0:handle_abort=1",
      "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1",
  };
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> args = arguments(input);
  unlink(logpath.c_str());  // each run starts its own log
  runresult result = runprogram(args, input);
  countlines(result.out, 0);
  countlines(result.err, 1);
  countshape(std::to_string(WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1), 2);
  if (result.timedout)
    fail(args, "hang: the program had not ended after the time limit", result.err.substr(0, 4096));
  if (WIFSIGNALED(result.status)) {
    std::string what = "the program died of signal " + std::to_string(WTERMSIG(result.status));
    fail(args, what.c_str(), result.err.substr(reportstart(result.err), 16384));
  }
  return 0;
}
