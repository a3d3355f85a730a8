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
  setprompts(testsession(), &prompts);
  EXPECT_STREQ("You have: ", prompts.haveprompt);
  EXPECT_STREQ("You want: ", prompts.wantprompt);
  EXPECT_EQ(10, prompts.havewidth);

  char *saved = testsession().promptprefix;
  testsession().promptprefix = const_cast<char *>("[si] ");
  setprompts(testsession(), &prompts);
  EXPECT_STREQ("[si] You have: ", prompts.haveprompt);
  EXPECT_STREQ("     You want: ", prompts.wantprompt);
  EXPECT_EQ(15, prompts.wantwidth);

  testsession().settings.run.quiet = 1;
  setprompts(testsession(), &prompts);
  EXPECT_STREQ("", prompts.haveprompt);
  EXPECT_EQ(0, prompts.havewidth);
  testsession().promptprefix = saved;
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
  session sess;
  sess.log = fopen(log.path.c_str(), "a");
  fputs("From: 3 ft\n", sess.log);
  closelog(sess);
  EXPECT_EQ(nullptr, sess.log);
  EXPECT_EQ("From: 3 ft\n\n", contents(log.path));
  closelog(sess);  // nothing left to close
}

// The log holds whole records: what was flushed at a prompt stays, a record
// cut short by the signal is dropped, and the log ends with its newline.
TEST(session, signalendsthelogthenthesignalendstheprocess) {
  scratchfile log("", ".log");
  EXPECT_EXIT(
      {
        testsession().settings.run.log = const_cast<char *>(log.path.c_str());
        testsession().interactive = 1;
        openlog(testsession());
        fputs("To:   cm\n", testsession().log);
        flushoutput();
        fputs("\t* 2.5", testsession().log);  // cut short
        installsignalhandlers();
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  std::string text = contents(log.path);
  EXPECT_EQ(0u, text.find("### Log started "));
  EXPECT_EQ("To:   cm\n\n", text.substr(text.size() - 10));
}

}  // namespace
