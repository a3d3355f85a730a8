// identity_test.cc: a table of conversions, definitions and errors run
// through the program and through the library with the same settings: the
// library's lines must be the program's standard output byte for byte, and
// it must succeed exactly when the program exits with 0.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "apitest.h"

extern char **environ;

namespace {

struct identitycase {
  std::vector<std::string> options;  // the program's options ...
  std::vector<std::pair<const char *, const char *>> settings;  // ... and the same as settings
  const char *have;
  const char *want;  // null: no want argument (the definition)
};

// Runs the program with these arguments after "-f" and the shipped data
// file, in a UTF-8 locale, with input (when not null) as its standard
// input; its standard output and exit status.
std::pair<std::string, int> runprogram(const std::vector<std::string> &arguments,
                                       const char *input = nullptr) {
  std::vector<std::string> args = {QUORVEX_PROGRAM, "-f", QUORVEX_DATAFILE};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::string inputpath = testing::TempDir() + "quorvex_identity_input";
  if (input) {
    FILE *f = fopen(inputpath.c_str(), "w");
    if (!f)
      return {"cannot write the input", -1};
    fputs(input, f);
    fclose(f);
  }
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::vector<std::string> envtext = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=/nonexistent"};
  std::vector<char *> envp;
  for (std::string &e : envtext)
    envp.push_back(&e[0]);
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out))
    return {"pipe failed", -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, input ? inputpath.c_str() : "/dev/null", O_RDONLY, 0);
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (spawned)
    return {"spawn failed", -1};
  int status;
  waitpid(pid, &status, 0);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

const identitycase CASES[] = {
    // conversions in every layout
    {{}, {}, "3 ft", "cm"},
    {{"-v"}, {{"verbose", "2"}}, "3 ft", "cm"},
    {{"--compact"}, {{"compact", "yes"}}, "3 ft", "cm"},
    {{"-1"}, {{"oneline", "yes"}}, "gallon", "liter"},
    {{"-d", "15"}, {{"digits", "15"}}, "mile", "km"},
    {{"-e"}, {{"exponential", "yes"}}, "lightyear", "m"},
    {{"-o", "%.3f"}, {{"format", "%.3f"}}, "furlong/fortnight", "mm/s"},
    {{}, {}, "hertz", "s"},
    {{"-v"}, {{"verbose", "2"}}, "1/(2 s)", "Hz"},
    {{}, {}, "2 × 3 ft", "in"},
    {{}, {}, "1|3 cup", "tbsp"},
    {{}, {}, "60 mph", "µm/s"},
    // definitions
    {{}, {}, "mile", nullptr},
    {{"--compact"}, {{"compact", "yes"}}, "acre", nullptr},
    {{}, {}, "tempC", nullptr},
    {{}, {}, "~tempF", nullptr},
    {{}, {}, "hms", nullptr},
    // unit lists and functions
    {{}, {}, "2 m", "ft;in"},
    {{"-v", "--"}, {{"verbose", "2"}}, "-1.5 m", "ft;in"},
    {{"-r"}, {{"round", "yes"}}, "100 cm", "ft;in;1|8 in"},
    {{}, {}, "3.7 hours", "hms"},
    {{}, {}, "tempF(212)", "tempC"},
    {{"-v"}, {{"verbose", "2"}}, "300 K", "tempF"},
    // errors
    {{}, {}, "3 fot", "cm"},
    {{}, {}, "3 ft", "cmm"},
    {{}, {}, "3 ft +", "cm"},
    {{}, {}, "(3 ft", "cm"},
    {{}, {}, "ft", "s"},
    {{"-v"}, {{"verbose", "2"}}, "ft", "kg"},
    {{"-s"}, {{"strict", "yes"}}, "hertz", "s"},
    {{}, {}, "3 s", "tempC"},
    {{}, {}, "2 m", "ft;kg"},
    {{}, {}, "2 kg", "ft;in"},
    {{}, {}, "1e400 m", "ft"},
    {{}, {}, "sqrt(m)", "ft"},
    {{}, {}, "\xff", "ft"},
    {{"-n"}, {{"unitlists", "no"}}, "2 m", "ft;in"},
};

TEST(identity, librarylinesarethoseoftheprogram) {
  for (const identitycase &c : CASES) {
    std::string title = std::string(c.have) + " -> " + (c.want ? c.want : "(definition)");
    SCOPED_TRACE(title);
    sessionptr s = newsession();
    for (const auto &[name, value] : c.settings)
      ASSERT_EQ(QUORVEX_OK, quorvex_session_set(s.get(), name, value, nullptr)) << name;
    resultptr r = convert(s.get(), c.have, c.want ? c.want : "");
    ASSERT_TRUE(r);
    std::vector<std::string> args = c.options;
    args.push_back(c.have);
    if (c.want)
      args.push_back(c.want);
    auto [printed, status] = runprogram(args);
    EXPECT_EQ(printed, linesof(r.get()));
    EXPECT_EQ(status == 0, r->status == QUORVEX_OK) << "exit status " << status << ", "
                                                    << quorvex_status_text(r->status);
  }
}

// The listings and the check: the program's --conformable, its search
// command and --check-verbose.
TEST(identity, listingsandcheckarethoseoftheprogram) {
  sessionptr s = newsession();
  for (const char *expression : {"acre ft", "tempF(50)", "kg m / s^2"}) {
    SCOPED_TRACE(expression);
    quorvex_list *l = nullptr;
    ASSERT_EQ(QUORVEX_OK, quorvex_conformable(s.get(), expression, &l));
    EXPECT_EQ(runprogram({"--conformable", expression}).first, std::string(l->lines, l->lines_length));
    quorvex_list_free(l);
  }
  for (const char *text : {"gallon", "zzzzq", "."}) {
    SCOPED_TRACE(text);
    quorvex_list *l = nullptr;
    ASSERT_EQ(QUORVEX_OK, quorvex_search(s.get(), text, &l));
    std::string command = std::string("search ") + text + "\n";
    EXPECT_EQ(runprogram({"-q"}, command.c_str()).first, std::string(l->lines, l->lines_length));
    quorvex_list_free(l);
  }
  char *report = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_check(s.get(), 1, &report));
  EXPECT_EQ(runprogram({"-q", "--check-verbose"}).first, report);
  quorvex_string_free(report);
}

}  // namespace
