// testsupport.cc: helpers shared by the unit tests.
#include "support/testsupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "database/reader.h"
#include "core/settings.h"
#include "output/numformat.h"

// Keeps one session for the whole test program and gives every test a fresh database and context
// in it. A listener, registered during static initialization, resets the settings and builds the
// tables before each test and drops them after it, so testdatabase, testcontext and loadtestunits
// can be used only while a test runs.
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

namespace {

// The database and context of the test running, and the listener that
// makes them: each test reads what it needs, so no test sees another's
// definitions.
struct testtables {
  database db;
  // db is declared first because ctx is built from it and members are constructed in order of
  // declaration.
  evalcontext ctx{db, lexersettings{}};
};

std::unique_ptr<testtables> tables;

class freshtables : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override {
    resettestsettings();
    progname = "quorvex";
    tables.reset(new testtables);
    testsession().context = &tables->ctx;
  }
  void OnTestEnd(const testing::TestInfo &) override {
    // The session lets go of the context before the context is destroyed.
    testsession().context = nullptr;
    tables.reset();
  }
};

const bool listening = [] {
  // The listener list owns what is appended to it and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new freshtables);
  return true;
}();

}  // namespace

database &testdatabase() {
  return tables->db;
}

evalcontext &testcontext() {
  return tables->ctx;
}

void loadtestunits(const char *name) {
  memorystream messages;
  int result = readunits(testdatabase(), testdatapath(name).c_str(), messages.stream, nullptr,
                         nullptr, nullptr);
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
  // Closing may still write to the buffer, so text is freed after it.
  fclose(stream);
  free(text);
}

std::string memorystream::str() {
  // open_memstream brings text and size up to date only on a flush or close.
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
