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

void definitionfixture::SetUp() {
  progname = "quorvex";
  savedcheck = readerrun.check;
  readerrun.check = 0;
}

void definitionfixture::TearDown() {
  readerrun.check = savedcheck;
}

session &testsession() {
  static session made;
  return made;
}

void resettestsettings() {
  setdefaults(testsession().settings);
  setnumformat(testsession().settings.number);
}

std::string testdatapath(const char *name) {
  return std::string(QUORVEX_TESTDATA) + "/" + name;
}

void loadtestunits(const char *name) {
  static std::set<std::string> loaded;
  if (!loaded.insert(name).second)
    return;
  if (!testsession().settings.number.format)
    resettestsettings();
  memorystream messages;
  int result = readunits(testdatapath(name).c_str(), messages.stream, nullptr, nullptr,
                         nullptr, 0);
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
