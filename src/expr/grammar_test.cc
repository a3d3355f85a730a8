// grammar_test.cc: values, error codes and error positions of parsed
// expressions, and the bookkeeping of parser-held values.
#include "expr/grammar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "core/settings.h"
#include "support/testsupport.h"

namespace {

// Parses and reduces text; returns the code and, on success, the reduced
// value's text.
struct parsed {
  int code;
  int position;
  std::string text;
};

// A value that parses but cannot be reduced still returns code 0 and shows as "irreducible", so a
// value test then fails on the text and not on the code. The position becomes -1 on success so
// that it cannot pass for a byte offset.
parsed parse(const std::string &text) {
  unitvalue u;
  const char *message;
  parsed out{0, -1, ""};
  evalcontext &ctx = sessioncontext(testsession());
  out.code = parseexpression(ctx, &u, text.c_str(), &message, &out.position);
  if (!out.code) {
    out.position = -1;
    if (!normalizeunit(ctx, &u)) {
      out.text = buildunitstr(&u, testsession().settings.number.format);
    } else {
      out.text = "irreducible";
    }
  }
  releaseunit(&u);
  return out;
}

class grammar : public testing::Test {
 protected:
  // productminusandoldstar changes lexer settings of the shared test session, so each test starts
  // from reset settings.
  void SetUp() override {
    resettestsettings();
    loadtestunits("algebra.units");
  }
};

// The cases pin how tightly operators bind. '^' groups from the right, so 2^3^2 is 2^9 = 512, and
// it binds tighter than a leading minus, so -2^2 is -4. '|' binds tighter still: 8^1|3 is the cube
// root of 8. Juxtaposition beats '/', so 1/2 m is 1/(2 m), while 2*3/4*5 runs left to right: 6/4*5
// = 7.5.
TEST_F(grammar, valuesandprecedence) {
  static const struct {
    const char *text;
    const char *value;
  } cases[] = {
      {"", "1"},
      {"2 m + 3 m", "5 m"},
      {"3 m - 1 m", "2 m"},
      {"-2^2", "-4"},
      {"2^-1", "0.5"},
      {"2^3^2", "512"},
      {"m^-2", "1 / m^2"},
      {"m^-2 s", "1 s / m^2"},
      {"3 - - 2", "5"},
      {"1|2 m", "0.5 m"},
      {"(1|2) m", "0.5 m"},
      {"1|2|4", "0.125"},
      {"8^1|3", "2"},
      {"1|0", "inf"},
      {"/s /m", "1 / m s"},
      {"/s 2", "0.5 / s"},
      {"1/2 m", "0.5 / m"},
      {"kg m/s^2", "1 kg m / s^2"},
      {"m^2 s", "1 m^2 s"},
      {"2 m^2", "2 m^2"},
      {"-m^2", "-1 m^2"},
      {"2*3/4*5", "7.5"},
      {"6 per 3", "2"},
      {"sqrt(4 m^2)", "2 m"},
      {"cuberoot(27)", "3"},
      {"twice(3 m)", "6 m"},
      {"pair(2 m, 3 s)", "6 m s"},
      {"log(100)", "2"},
      {"log2(8)", "3"},
      {"log10(1000)", "3"},
      {"log16(256)", "2"},
      {"ln(1)", "0"},
      {"factorial(5)", "120"},
      {"exp(0) m", "1 m"},
      {"(m)", "1 m"},
      {"inches", "0.0254 m"},
      {"kilometers", "1000 m"},
      {"ms", "0.001 s"},
  };
  for (const auto &c : cases) {
    parsed p = parse(c.text);
    EXPECT_EQ(0, p.code) << c.text;
    EXPECT_EQ(c.value, p.text) << c.text;
  }
}

TEST_F(grammar, productminusandoldstar) {
  // With minus at 0 the lexer returns TOK_PRODMINUS for '-'. Between two values it multiplies, so
  // 3 m - 1 m is 3 m^2, yet in front of the first one it still negates, so -2 3 is -6.
  testsession().settings.lexer.minus = 0;
  EXPECT_EQ("3 m^2", parse("3 m - 1 m").text);
  EXPECT_EQ("1 kg m", parse("kg-m").text);
  EXPECT_EQ(ERR_SYNTAX, parse("3 - - 2").code);
  EXPECT_EQ("-6", parse("-2 3").text);
  testsession().settings.lexer.minus = 1;
  EXPECT_EQ(ERR_SUMNONCONFORMABLE, parse("kg-m").code);
  testsession().settings.lexer.oldstar = 1;
  // With oldstar set, '*' binds tighter than '/': (2*3)/(4*5) = 6/20 = 0.3, and m/s*s is m/(s*s).
  EXPECT_EQ("0.3", parse("2*3/4*5").text);
  EXPECT_EQ("1 m / s^2", parse("m/s*s").text);
  testsession().settings.lexer.oldstar = 0;
  EXPECT_EQ("1 m", parse("m/s*s").text);
}

// Where the last token is the end, as in "3 +", the text's length is expected and not the -1 that
// yylex leaves in the state. In 1.2.3 strtod stops after 1.2 and the next '.' makes the number
// malformed, hence 3. In "2 m + 3 s ; x" the ';' at byte 10 is consumed, which gives 11, but the
// failed sum decides the code.
TEST_F(grammar, errorsandpositions) {
  static const struct {
    const char *text;
    int code;
    int position;
  } cases[] = {
      {"2 m + 3 s", ERR_SUMNONCONFORMABLE, 9},
      {"- - 2", ERR_SYNTAX, 3},
      {")", ERR_SYNTAX, 1},
      {"2 + )", ERR_SYNTAX, 5},
      {"3 +", ERR_SYNTAX, 3},
      {"(m, s)", ERR_STRAYARGUMENTS, 6},
      {"sqrt(m, s)", ERR_EXTRAARGUMENTS, 10},
      {"sqrt m", ERR_SYNTAX, 6},
      {"twice()", ERR_SYNTAX, 7},
      {"()", ERR_SYNTAX, 2},
      {"~m", ERR_UNKNOWNFUNCTION, 2},
      {"~sin(1)", ERR_SYNTAX, 4},
      {"/s*2", ERR_SYNTAX, 3},
      {"1.2.3", ERR_MALFORMEDNUMBER, 3},
      {"1e999 m", ERR_NUMBERTOOLARGE, 5},
      {"1e-999", ERR_NUMBERTOOSMALL, 6},
      {"m22", ERR_DIGITSUFFIX, 3},
      {"_", ERR_NOPREVIOUS, 1},
      {"m_", ERR_SYNTAX, 2},
      {"m ; s", ERR_SYNTAX, 3},
      {"2 m + 3 s ; x", ERR_SUMNONCONFORMABLE, 11},
      {"m^0.5", ERR_BASENOEXACTROOT, 5},
      {"m^s", ERR_EXPONENTDIM, 3},
      {"sqrt(-4)", ERR_NOEXACTROOT, 8},
      {"log(0)", ERR_MATHERROR, 6},
      {"factorial(2.5)", ERR_OUTSIDEDOMAIN, 14},
      {"twice(1, 2)", ERR_EXTRAARGUMENTS, 11},
      {"pair(1)", ERR_MISSINGARGUMENTS, 7},
      {"recur(1)", ERR_PARSERMEMORY, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    parsed p;
    // yylex reports a ';' it skips on stdout when the context has no notes stream; capturing keeps
    // that out of the test output.
    capturestdout([&] { p = parse(c.text); });
    EXPECT_EQ(c.code, p.code);
    EXPECT_EQ(c.position, p.position);
  }
}

TEST_F(grammar, mathmessagesandsuccess) {
  unitvalue u;
  const char *message = "unset";
  int position = -7;
  EXPECT_EQ(ERR_MATHERROR, parseexpression(testcontext(), &u, "ln(0)", &message, &position));
  EXPECT_STREQ("Numerical result out of range", message);
  // A failed parse leaves the unit 1 in u, and the test hands it to the next call without a
  // release.
  EXPECT_EQ(1, u.factor);
  EXPECT_EQ(nullptr, u.numerator[0]);
  EXPECT_EQ(ERR_SYNTAX, parseexpression(testcontext(), &u, "(", &message, &position));
  EXPECT_STREQ("Parse error", message);
  EXPECT_EQ(0, parseexpression(testcontext(), &u, "2 m", &message, &position));
  // Success clears the message, which still held "Parse error" from the call before.
  EXPECT_EQ(nullptr, message);
  releaseunit(&u);
}

TEST_F(grammar, argumentsandnesting) {
  // One argument plus 20 more makes 21, one above MAXARGUMENTS.
  std::string many = "pair(1";
  for (int i = 0; i < 20; i++)
    many += ", 1";
  EXPECT_EQ(ERR_EXTRAARGUMENTS, parse(many + ")").code);
  // The parser's stack holds 10000 entries, and is never allowed to fill.
  EXPECT_EQ("1", parse(std::string(9996, '(') + "1" + std::string(9996, ')')).text);
  // One level more than fits. Position 9999 counts 9997 opening parentheses, the 1 and the first
  // ')', which had been read by then.
  parsed deep = parse(std::string(9997, '(') + "1" + std::string(9997, ')'));
  EXPECT_EQ(ERR_SYNTAX, deep.code);
  EXPECT_EQ(9999, deep.position);
  // At this depth the full stack decides the code, so m22 does not give its own ERR_DIGITSUFFIX.
  EXPECT_EQ(ERR_SYNTAX, parse(std::string(9998, '(') + "m22").code);
}

TEST_F(grammar, nothingleaks) {
  static const char *const texts[] = {
      "2 m + 3 s", "(m, s)", "sqrt(m, s)", "pair(1, 2, 3)", "recur(2)", "~m", "1 2 3 (",
      "m^-2 s ^ 2", "twice(1,", "/s /s /s", "log2(m)",
  };
  testing::internal::CaptureStderr();
  for (const char *text : texts)
    capturestdout([&] { parse(text); });
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  // Taking every slot shows that the parses above gave back what they held: a single value still
  // counted would make getnewunit return null before the array is full.
  unitvalue *values[MAXLIVEVALUES];
  for (auto &v : values)
    ASSERT_NE(nullptr, v = getnewunit(testcontext()));
  EXPECT_EQ(nullptr, getnewunit(testcontext()));
  for (auto *v : values)
    releasenewunit(testcontext(), v);
}

}  // namespace
