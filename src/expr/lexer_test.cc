// lexer_test.cc: tokens of expressions and the rewriting of typographic
// operators.
#include "expr/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra/unitvalue.h"
#include "expr/lexer.h"
#include "core/settings.h"
#include "env/textwidth.h"
#include "expr/functions.h"
#include "support/testsupport.h"

namespace {

// The tokens of text, each written as its kind and, for units, the names
// (so "m3" gives "unit:m,m,m").
std::vector<std::string> tokens(const char *text) {
  // Tokens are pulled until TOK_END. TOK_EOL does not stop the loop, so text read to its end
  // finishes with "eol end", while input the lexer rejects finishes with "end" alone and the rest
  // of it is not read.
  std::vector<std::string> out;
  evalcontext &ctx = testcontext();
  ctx.lex = testsession().settings.lexer;  // the lexer reads '-' and '*' as its context says
  // yylex uses only the text, the context and the position, so no result is supplied and the error
  // code stays as set here.
  parsestate state{text, &ctx, 0, nullptr, ERR_SYNTAX};
  for (;;) {
    // yylex fills this only for tokens that carry a value, so a case below may read just the
    // member that belongs to its kind.
    tokenvalue value;
    int token = yylex(&state, &value);
    std::string word;
    switch (token) {
      case TOK_END: word = "end"; break;
      case TOK_EOL: word = "eol"; break;
      case TOK_NUMBER: word = "number:" + std::to_string(value.number); break;
      case TOK_UNIT: {
        word = "unit:";
        for (int i = 0; value.unit->numerator[i]; i++)
          word += std::string(i ? "," : "") + value.unit->numerator[i];
        // The '/' goes before the first denominator name even when the numerator is empty, so nm⁻¹
        // gives "unit:/nm".
        for (int i = 0; value.unit->denominator[i]; i++)
          word += std::string(i ? "," : "/") + value.unit->denominator[i];
        // The token's unit is a counted value that the caller must release, here once its names
        // are copied into word; otherwise it would keep one of the MAXLIVEVALUES slots.
        releasenewunit(testcontext(), value.unit);
        break;
      }
      case TOK_BUILTIN: word = std::string("builtin:") + value.builtin->name; break;
      case TOK_LOG: word = "log:" + std::to_string(static_cast<int>(value.base)); break;
      case TOK_FUNCTION: word = "function"; break;
      case TOK_POWER: word = "^"; break;
      case TOK_STARHIGH: word = "*high"; break;
      case TOK_STAR: word = "*"; break;
      case TOK_DIVIDE: word = "/"; break;
      case TOK_NUMDIV: word = "|"; break;
      case TOK_SQRT: word = "sqrt"; break;
      case TOK_CUBEROOT: word = "cuberoot"; break;
      case TOK_PLUS: word = "+"; break;
      case TOK_MINUS: word = "-"; break;
      case TOK_PRODMINUS: word = "-prod"; break;
      case TOK_INVERSE: word = "~"; break;
      case TOK_LPAREN: word = "("; break;
      case TOK_COMMA: word = ","; break;
      case TOK_RPAREN: word = ")"; break;
      case TOK_BADNUMBER: word = "badnumber"; break;
      case TOK_NUMOVERFLOW: word = "overflow"; break;
      case TOK_NUMUNDERFLOW: word = "underflow"; break;
      case TOK_DIGITSUFFIX: word = "digitsuffix"; break;
      case TOK_NOPREVIOUS: word = "noprevious"; break;
      case TOK_PRODUCTFULL: word = "productfull"; break;
      // TOK_MEMERROR has no word of its own and ends up here.
      default: word = "?"; break;
    }
    out.push_back(word);
    if (token == TOK_END)
      return out;
  }
}

std::string joined(const char *text) {
  std::string out;
  for (const std::string &word : tokens(text))
    out += (out.empty() ? "" : " ") + word;
  return out;
}

class lexer : public testing::Test {
 protected:
  // lastset is cleared so that '_' yields TOK_NOPREVIOUS until a test stores a previous value
  // itself.
  void SetUp() override {
    loadtestunits("algebra.units");
    resettestsettings();
    testcontext().lastset = 0;
  }
};

// A last digit 2 to 9 repeats the whole name, so CO2 is CO twice, but m1 and m10 stay plain names
// and the '_' in a_1.5 guards its digits. After the bad number 1.2 the scan goes on at ".3", which
// reads as 0.3. Without a previous result only the '_' of _2 is consumed, so the 2 comes back as a
// number. log1 is a name because a logarithm's base must be at least 2.
TEST_F(lexer, namesandnumbers) {
  static const struct {
    const char *text;
    const char *tokens;
  } cases[] = {
      {"m3", "unit:m,m,m eol end"},
      {"CO2", "unit:CO,CO eol end"},
      {"m_2 m1 m10", "unit:m_2 unit:m1 unit:m10 eol end"},
      {"m22", "digitsuffix eol end"},
      {"m1.5", "digitsuffix eol end"},
      {"a_1.5", "unit:a_1.5 eol end"},
      {"3m", "number:3.000000 unit:m eol end"},
      {"1.2.3", "badnumber number:0.300000 eol end"},
      {"1e999", "overflow eol end"},
      {"1e-999", "underflow eol end"},
      {".5 .x", "number:0.500000 end"},
      {"m_", "end"},
      {"x. y", "end"},
      {"m;s", "unit:m end"},
      {"log2 log10 log log1 log0", "log:2 log:10 builtin:log unit:log1 unit:log0 eol end"},
      {"sqrt cuberoot per twice", "sqrt cuberoot / function eol end"},
      {"2**3^4", "number:2.000000 ^ number:3.000000 ^ number:4.000000 eol end"},
      {"a*b/c|d+e-f,(g)~", "unit:a * unit:b / unit:c | unit:d + unit:e - unit:f , ( unit:g ) ~ eol end"},
      {"_", "noprevious eol end"},
      {"_2", "noprevious number:2.000000 eol end"},
      {"_1 _10", "unit:_1 unit:_10 eol end"},
  };
  for (const auto &c : cases) {
    std::string got;
    std::string printed = capturestdout([&] { got = joined(c.text); });
    EXPECT_EQ(c.tokens, got) << c.text;
    // ';' is a delimiter but no operator, so yylex reports it and returns TOK_END; the other cases
    // must print nothing.
    EXPECT_EQ(std::string(c.text) == "m;s" ? "skipping invalid: ';'\n" : "", printed);
  }
}

TEST_F(lexer, settingschangeoperators) {
  // Changing the session settings is enough, because tokens copies them into the context on each
  // call.
  testsession().settings.lexer.minus = 0;
  testsession().settings.lexer.oldstar = 1;
  EXPECT_EQ("unit:kg -prod unit:m *high unit:s eol end", joined("kg-m*s"));
}

TEST_F(lexer, previousresult) {
  // The old value's names are released before the fields are overwritten by hand.
  releaseunit(&testcontext().last);
  resetunit(&testcontext().last);
  testcontext().last.factor = 3;
  static char ft[] = "ft";
  testcontext().last.numerator[0] = ft;
  testcontext().last.numerator[1] = nullptr;
  testcontext().lastset = 1;
  EXPECT_EQ("unit:ft unit:ft,ft unit:ft,ft,ft,ft,ft,ft,ft eol end", joined("_ _2 _7"));
  // ft is a static array and not a name the context handed out, so it is taken out of last before
  // a later releaseunit can meet it.
  testcontext().last.numerator[0] = nullptr;
  testcontext().lastset = 0;
}

// In UTF-8 mode a superscript power belongs to the whole name or number
// before it, prefix included; in C mode those bytes are part of a name.
TEST_F(lexer, superscriptpowers) {
  // The power applies after a digit suffix: m2² is m,m squared, four names. ¹⁰⁰ exceeds the limit
  // of 99 in raisetopower. A superscript minus without a digit is no power and stays in the name.
  // After ')' the power becomes two tokens: '^' moves one byte on, and the next call finds itself
  // on the second byte, steps back one and reads the number. A power after a function name such as
  // sin ends the input.
  static const struct {
    const char *text;
    const char *tokens;
  } cases[] = {
      {"µm²", "unit:µm,µm eol end"},
      {"hm³ nm⁻¹", "unit:hm,hm,hm unit:/nm eol end"},
      {"dm⁻³ m¹ m⁺²", "unit:/dm,dm,dm unit:m unit:m,m eol end"},
      {"s⁰ m¹⁰", "unit: unit:m,m,m,m,m,m,m,m,m,m eol end"},
      {"m²s", "unit:m,m unit:s eol end"},
      {"m2²", "unit:m,m,m,m eol end"},
      {"2³ 10⁻³", "number:8.000000 number:0.001000 eol end"},
      {"2³3", "badnumber number:3.000000 eol end"},
      {"10⁴⁰⁰", "overflow eol end"},
      {"10⁻⁴⁰⁰", "underflow eol end"},
      {"m¹⁰⁰", "productfull eol end"},
      {"(m)² (s)⁻¹", "( unit:m ) ^ number:2.000000 ( unit:s ) ^ number:-1.000000 eol end"},
      {"m⁻", "unit:m⁻ eol end"},
      {"sin²", "end"},
  };
  utf8active = 1;
  for (const auto &c : cases)
    EXPECT_EQ(c.tokens, joined(c.text)) << c.text;
  // The flag is global, so it is switched off for later tests as well as for the check below,
  // where ² stays in the name and ³ after the number becomes a name of its own.
  utf8active = 0;
  EXPECT_EQ("unit:µm² number:2.000000 unit:³ eol end", joined("µm² 2³"));
}

TEST_F(lexer, superscriptpoweronpreviousresult) {
  releaseunit(&testcontext().last);
  resetunit(&testcontext().last);
  static char ft[] = "ft";
  testcontext().last.numerator[0] = ft;
  testcontext().last.numerator[1] = nullptr;
  testcontext().lastset = 1;
  utf8active = 1;
  // In _2⁻³ the digit is applied first and the superscript second: ft squared, then cubed and
  // inverted, gives six names in the denominator.
  EXPECT_EQ("unit:ft,ft unit:/ft,ft,ft,ft,ft,ft eol end", joined("_² _2⁻³"));
  utf8active = 0;
  testcontext().last.numerator[0] = nullptr;
  testcontext().lastset = 0;
}

// café holds a byte above 0x7f and so passes the early return for ASCII text, but no row matches
// it and it must come out unchanged.
TEST(normalizeoperators, typographiccharacters) {
  static const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"3\u00d74", "3*4"},
      {"1\u20442", "1|2"},
      {"a\u00a0b\u2009c\u3000d", "a b c d"},
      {"5 \u2212 2 \u2013 1", "5 - 2 - 1"},
      {"m\u00b7s\u22c5kg \u00f7 s", "m*s*kg / s"},
      {"x\u200by\u200cz", "xyz"},
      {"plain ascii", "plain ascii"},
      {"caf\u00e9", "caf\u00e9"},
  };
  for (const auto &c : cases) {
    std::string text = c.in;
    normalizeoperators(&text[0]);
    // The rewriting shortens the text in place and ends it with a new null byte, but the string's
    // own size stays as it was, so the comparison goes through c_str().
    EXPECT_STREQ(c.out, text.c_str()) << c.in;
  }
}

}  // namespace

// The pieces a helper reads from a typed line, with their byte spans.
TEST(scanlexemes, kindsandspans) {
  // A sign is a piece of its own, so -40 is an operator and a number. '>' and the quote characters
  // are not delimiters, so they start or join a name: 5'10" is the number 5 and the name '10".
  static const struct {
    const char *text;
    const char *pieces;  // kind letter and text of each, blank-separated
  } cases[] = {
      {"1/2 cup", "N1 O/ N2 Wcup"},
      {"-40 degF", "O- N40 WdegF"},
      {"3 ft -> cm", "N3 Wft O- W> Wcm"},
      {"m**2^3", "Wm O** N2 O^ N3"},
      {"1.5e3 kg;g", "N1.5e3 Wkg X; Wg"},
      {"5'10\"", "N5 W'10\""},
      {"_ + tempF(3)", "W_ O+ WtempF O( N3 O)"},
      {"  ", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    std::string got;
    for (const lexeme &l : scanlexemes(text)) {
      if (!got.empty())
        got += ' ';
      // The letters follow the order of lexemekind (number, name, operator, other), so reordering
      // that enum would mislabel the pieces.
      got += "NWOX"[l.kind];
      got += text.substr(l.start, l.length);
    }
    EXPECT_EQ(c.pieces, got);
  }
}
