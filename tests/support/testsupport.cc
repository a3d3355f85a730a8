// testsupport.cc: helpers shared by the unit tests.
#include "support/testsupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/reader.h"
#include "core/settings.h"
#include "output/numformat.h"
#include "algebra/database.h"

void definitionfixture::SetUp() {
  progname = "quorvex";
  savedcheck = settings.run.check;
  settings.run.check = 0;
}

void definitionfixture::TearDown() {
  settings.run.check = savedcheck;
}

void resettestsettings() {
  setdefaults();
  setnumformat();
}

std::string testdatapath(const char *name) {
  return std::string(QUORVEX_TESTDATA) + "/" + name;
}

void loadtestunits(const char *name) {
  static std::set<std::string> loaded;
  if (!loaded.insert(name).second)
    return;
  if (!settings.number.format)
    resettestsettings();
  memorystream messages;
  int result = readunits(currentdatabase(), testdatapath(name).c_str(), messages.stream, nullptr, nullptr,
                         nullptr);
  EXPECT_EQ(ERR_NONE, result) << messages.str();
}

std::string capturestdout(const std::function<void()> &fn) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

memorystream::memorystream() : stream(open_memstream(&text, &size)) {}

memorystream::~memorystream() {
  fclose(stream);
  free(text);
}

std::string memorystream::str() {
  fflush(stream);
  return std::string(text, size);
}

scratchfile::scratchfile(const std::string &text, const char *suffix) {
  char name[] = "/tmp/quorvextestXXXXXX";
  int fd = mkstemp(name);
  path = std::string(name) + suffix;
  close(fd);
  unlink(name);
  FILE *file = fopen(path.c_str(), "w");
  fputs(text.c_str(), file);
  fclose(file);
}

scratchfile::~scratchfile() {
  unlink(path.c_str());
}
