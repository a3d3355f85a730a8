// testsupport.h: helpers shared by the unit tests: settings and tables in a
// known state, captured output, and scratch files.  Every test starts with
// the default settings and a database and context of its own, empty until
// the test reads into them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "output/session.h"

// The session the unit tests convert in; its context is the test's.
session &testsession();

// The database and the evaluation context of the test running.
database &testdatabase();
evalcontext &testcontext();

// Default settings of the test session with the default numeric format, as
// after start-up.
void resettestsettings();

// Reads a data file of tests/data into the test's database; fails the test
// when the file has errors.
void loadtestunits(const char *name);

// The path of a file in tests/data.
std::string testdatapath(const char *name);

// What fn writes to standard output.
std::string capturestdout(const std::function<void()> &fn);

// A memory stream for messages, and its text so far.
struct memorystream {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream;
  memorystream();
  ~memorystream();
  std::string str();
};

// A scratch file holding text, removed when the object goes.
struct scratchfile {
  std::string path;
  explicit scratchfile(const std::string &text, const char *suffix = ".units");
  ~scratchfile();
};

// A test of definitions, made in the test's own database with the
// default settings (the program name "quorvex", the database check off),
// as in an ordinary run.
class definitionfixture : public testing::Test {};
