// database_test.cc: databases as objects: each test starts with empty
// tables, and two databases read from different files answer side by side.
#include "algebra/database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "algebra/context.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "database/reader.h"
#include "expr/grammar.h"
#include "support/testsupport.h"

namespace {

TEST(databases, eachteststartsempty) {
  EXPECT_EQ(nullptr, findunit(testcontext(), "m"));
  loadtestunits("algebra.units");
  EXPECT_NE(nullptr, findunit(testcontext(), "m"));
}

// The value of text in ctx, reduced; NaN when it fails, with the unknown
// name (if any) in *unknown.
double valueof(evalcontext &ctx, const char *text, std::string *unknown) {
  unitvalue u;
  int err = parseexpression(ctx, &u, text, nullptr, nullptr);
  if (!err)
    err = normalizeunit(ctx, &u);
  *unknown = ctx.unknownname ? ctx.unknownname : "";
  double factor = err ? NAN : u.factor;
  releaseunit(&u);
  return factor;
}

TEST(databases, twofromdifferentfilesanswersidebyside) {
  scratchfile first("m !\nwidget 3 m\nfirstonly 2 m\n"
                    "stretch(x) units=[1;m] x widget ; stretch / widget\n");
  scratchfile second("m !\nwidget 5 m\nsecondonly 7 m\nfirstonly 9 m\n"
                     "stretch(x) units=[1;m] x widget ; stretch / widget\n");
  database a, b;
  ASSERT_EQ(ERR_NONE, readunits(a, first.path.c_str(), nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(ERR_NONE, readunits(b, second.path.c_str(), nullptr, nullptr, nullptr, nullptr));
  evalcontext ina(a, lexersettings{}), inb(b, lexersettings{});
  const struct {
    evalcontext *ctx;
    const char *text;
    double value;  // NaN: fails
    const char *unknown;
  } steps[] = {
      {&ina, "widget", 3, ""},
      {&inb, "widget", 5, ""},
      {&ina, "2 widget + firstonly", 8, ""},
      {&inb, "2 widget + firstonly", 19, ""},
      {&ina, "secondonly", NAN, "secondonly"},
      {&inb, "secondonly", 7, ""},
      {&ina, "stretch(2)", 6, ""},
      {&inb, "stretch(2)", 10, ""},
      {&ina, "~stretch(6 m)", 2, ""},
      {&inb, "widgets", 5, ""},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(std::string(step.ctx == &ina ? "first: " : "second: ") + step.text);
    std::string unknown;
    double value = valueof(*step.ctx, step.text, &unknown);
    if (std::isnan(step.value))
      EXPECT_TRUE(std::isnan(value)) << value;
    else
      EXPECT_DOUBLE_EQ(step.value, value);
    EXPECT_EQ(step.unknown, unknown);
  }
  // '_' belongs to its context.
  for (evalcontext *ctx : {&ina, &inb}) {
    ASSERT_EQ(0, parseexpression(*ctx, &ctx->last, "widget", nullptr, nullptr));
    ctx->lastset = 1;
  }
  std::string unknown;
  EXPECT_DOUBLE_EQ(6, valueof(ina, "2 _", &unknown));
  EXPECT_DOUBLE_EQ(10, valueof(inb, "2 _", &unknown));
  // Neither reading touched the test's own database.
  EXPECT_EQ(nullptr, findunit(testcontext(), "widget"));
}

}  // namespace
