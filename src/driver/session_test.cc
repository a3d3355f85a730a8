// session_test.cc: the program name, the prompts, and how the log file ends
// at exit and on a signal.
#include "driver/session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "database/reader.h"
#include "support/testsupport.h"

namespace {

TEST(session, programname) {
  static const struct {
    const char *argv0;
    const char *name;
  } cases[] = {
      {"quorvex", "quorvex"},
      {"/usr/local/bin/quorvex", "quorvex"},
      {"C:\\tools\\quorvex.EXE", "quorvex"},
      {"./quorvex.exe", "quorvex"},
      {"quorvex.exec", "quorvex.exec"},
      {"my.tool.Exe", "my.tool"},
      {"dir/", ""},
  };
  for (const auto &c : cases) {
    char *name = getprogramname(c.argv0);
    EXPECT_STREQ(c.name, name) << c.argv0;
    free(name);
  }
}

TEST(session, prompts) {
  resettestsettings();
  promptsrecord prompts;
  setprompts(&prompts);
  EXPECT_STREQ("You have: ", prompts.haveprompt);
  EXPECT_STREQ("You want: ", prompts.wantprompt);
  EXPECT_EQ(10, prompts.havewidth);

  char *saved = promptprefix;
  promptprefix = const_cast<char *>("[si] ");
  setprompts(&prompts);
  EXPECT_STREQ("[si] You have: ", prompts.haveprompt);
  EXPECT_STREQ("     You want: ", prompts.wantprompt);
  EXPECT_EQ(15, prompts.wantwidth);

  settings.run.quiet = 1;
  setprompts(&prompts);
  EXPECT_STREQ("", prompts.haveprompt);
  EXPECT_EQ(0, prompts.havewidth);
  promptprefix = saved;
  resettestsettings();
}

std::string contents(const std::string &path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(session, logendswithanewline) {
  scratchfile log("", ".log");
  logfile = fopen(log.path.c_str(), "a");
  fputs("From: 3 ft\n", logfile);
  closelog();
  EXPECT_EQ(nullptr, logfile);
  EXPECT_EQ("From: 3 ft\n\n", contents(log.path));
  closelog();  // nothing left to close
}

// The log holds whole records: what was flushed at a prompt stays, a record
// cut short by the signal is dropped, and the log ends with its newline.
TEST(session, signalendsthelogthenthesignalendstheprocess) {
  scratchfile log("", ".log");
  EXPECT_EXIT(
      {
        settings.run.log = const_cast<char *>(log.path.c_str());
        interactive = 1;
        openlog();
        fputs("To:   cm\n", logfile);
        flushoutput();
        fputs("\t* 2.5", logfile);  // cut short
        installsignalhandlers();
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  std::string text = contents(log.path);
  EXPECT_EQ(0u, text.find("### Log started "));
  EXPECT_EQ("To:   cm\n\n", text.substr(text.size() - 10));
}

}  // namespace
