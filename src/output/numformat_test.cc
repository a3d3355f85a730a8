// numformat_test.cc: building, checking and switching the numeric output
// format, the displayed-rounding test, and numbers written without printf.
#include "output/numformat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/alloc.h"
#include "core/settings.h"

namespace {

// Each test starts from its own default settings with the default format
// built, and gives the program name back afterwards.
class numformattest : public testing::Test {
 protected:
  void SetUp() override {
    savedprogname = progname;
    progname = "quorvex";
    setdefaults(settings);
    setnumformat(settings.number);
  }
  void TearDown() override {
    free(settings.number.format);
    free(settings.number.formatflags);
    progname = savedprogname;
  }

  // Offers text as a user format the way the set command does, returning
  // the result and what went to standard error.
  int tryformat(const char *text, std::string *messages) {
    char *old = settings.number.format;
    settings.number.format = dupstr(text, nullptr);
    testing::internal::CaptureStderr();
    int result = parsenumformat(settings.number);
    *messages = testing::internal::GetCapturedStderr();
    if (result == 0) {
      free(old);
    } else {
      free(settings.number.format);
      settings.number.format = old;
    }
    return result;
  }

  settingsrecord settings;
  const char *savedprogname;
};

const char CLOSING[] =
    "quorvex: valid specification is %[flags][width][.precision]type\n";

TEST_F(numformattest, buildsfromparts) {
  EXPECT_STREQ("%.8g", settings.number.format);

  static const struct {
    const char *flags;
    int width, digits;
    char type;
    const char *format;
  } cases[] = {
      {"+", 12, 3, 'f', "%+12.3f"},
      {"-0", 0, 4, 'e', "%-0.4e"},
      {"", -5, 2, 'G', "%.2G"},  // a width below 1 is left out
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    free(settings.number.formatflags);
    settings.number.formatflags = dupstr(c.flags, nullptr);
    settings.number.formatwidth = c.width;
    settings.number.digits = c.digits;
    settings.number.formattype = c.type;
    setnumformat(settings.number);
    EXPECT_STREQ(c.format, settings.number.format);
  }
}

TEST_F(numformattest, significantdigits) {
  // The caller has already lowered requests above the limit for e/E/g/G.
  static const struct {
    char type;
    int n, digits;
    const char *format;
  } cases[] = {
      {'g', 8, 8, "%.8g"}, {'e', 8, 7, "%.7e"},   {'g', 15, 15, "%.15g"},
      {'e', 15, 14, "%.14e"}, {'E', 1, 0, "%.0E"}, {'f', 20, 20, "%.20f"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    settings.number.formattype = c.type;
    setsignificantdigits(settings.number, c.n);
    EXPECT_EQ(c.digits, settings.number.digits);
    EXPECT_STREQ(c.format, settings.number.format);
    EXPECT_EQ(c.n, significantdigits(settings.number));
  }
}

TEST_F(numformattest, acceptsformats) {
  static const struct {
    const char *text;
    const char *flags;
    int width, digits;
    char type;
  } cases[] = {
      {"%.0g", "", 0, 1, 'g'},        {"%.f", "", 0, 0, 'f'},
      {"%f", "", 0, 6, 'f'},          {"%10.3e", "", 10, 3, 'e'},
      {"%-+8.2f", "-+", 8, 2, 'f'},   {"%# 012.4G", "# 0", 12, 4, 'G'},
      {"%.3F", "", 0, 3, 'F'},        {"%.5a", "", 0, 5, 'a'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::string messages;
    ASSERT_EQ(0, tryformat(c.text, &messages));
    EXPECT_EQ("", messages);
    EXPECT_STREQ(c.text, settings.number.format);  // kept as typed, not rebuilt
    EXPECT_STREQ(c.flags, settings.number.formatflags);
    EXPECT_EQ(c.width, settings.number.formatwidth);
    EXPECT_EQ(c.digits, settings.number.digits);
    EXPECT_EQ(c.type, settings.number.formattype);
  }
}

TEST_F(numformattest, rejectsformats) {
  static const struct {
    const char *text;
    const char *messages;  // before the two closing lines
  } cases[] = {
      {"5.3g", "quorvex: number format specification must start with '%'\n"},
      {"", "quorvex: number format specification must start with '%'\n"},
      {"%g%",
       "quorvex: only one '%' allowed in number format specification\n"
       "quorvex: invalid character (%) in width, precision, or type\n"},
      {"%5.2.1f",
       "quorvex: only one '.' allowed in number format specification\n"},
      {"%lf", "quorvex: type length modifier (l) not supported\n"},
      {"%Lg", "quorvex: type length modifier (L) not supported\n"},
      {"%hhd", "quorvex: type length modifier (hh) not supported\n"},
      {"%.3zlg", "quorvex: type length modifier (z) not supported\n"},
      {"%.3", "quorvex: missing format type\n"},
      {"%8", "quorvex: missing format type\n"},
      {"%.3gx", "quorvex: invalid character(s) (x) after format type\n"},
      {"%.3g 5", "quorvex: invalid character ( ) in width, precision, or type\n"},
      {"%.3k",
       "quorvex: invalid format type (k)--valid types are [gGeEfFaA]\n"},
      {"%.3d",
       "quorvex: invalid format type (d)--valid types are [gGeEfFaA]\n"},
      // Every check runs, so one text can collect several complaints.
      {"x.1.2ll%",
       "quorvex: number format specification must start with '%'\n"
       "quorvex: only one '.' allowed in number format specification\n"
       "quorvex: type length modifier (ll) not supported\n"
       "quorvex: invalid character (%) in width, precision, or type\n"},
  };

  // A previous user format whose parts differ from every default.
  std::string messages;
  ASSERT_EQ(0, tryformat("%+10.3e", &messages));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(-1, tryformat(c.text, &messages));
    EXPECT_EQ(std::string(c.messages) +
                  "quorvex: invalid number format specification (" + c.text +
                  ")\n" + CLOSING,
              messages);
    EXPECT_STREQ("%+10.3e", settings.number.format);
    EXPECT_STREQ("+", settings.number.formatflags);
    EXPECT_EQ(10, settings.number.formatwidth);
    EXPECT_EQ(3, settings.number.digits);
    EXPECT_EQ('e', settings.number.formattype);
  }
}

TEST_F(numformattest, groupingflagfollowsthelibrary) {
  // The grouping flag is honoured only where the C library groups the
  // digits; glibc does not in the C locale the tests run in.
  char grouped[32];
  snprintf(grouped, sizeof grouped, "%'.0f", 1234.0);
  std::string messages;
  if (grouped[0] == '1' && grouped[1] && grouped[2] == '2') {
    ASSERT_EQ(0, tryformat("%'.2f", &messages));
    EXPECT_EQ("", messages);
    EXPECT_STREQ("'", settings.number.formatflags);
  } else {
    EXPECT_STREQ("1234", grouped);
    EXPECT_EQ(-1, tryformat("%''.2f", &messages));
    EXPECT_EQ(
        "quorvex: digit-grouping flag (') not supported\n"
        "quorvex: digit-grouping flag (') not supported\n"
        "quorvex: invalid number format specification (%''.2f)\n" +
            std::string(CLOSING),
        messages);
    EXPECT_STREQ("", settings.number.formatflags);
    EXPECT_STREQ("%.8g", settings.number.format);
  }
}

TEST_F(numformattest, roundtodisplayed) {
  static const struct {
    const char *format;
    double target, value;
    int same, notinteger;
  } cases[] = {
      {"%.8g", 1, 0.999999999, 1, 0},
      {"%.12g", 1, 0.999999999, 0, 1},
      {"%.8g", 3, 3, 1, 0},
      {"%.8g", 2.5, 2.5, 1, 1},
      {"%.8g", -3, -3, 1, 1},
      {"%.8g", 0, 1e-20, 0, 1},
      {"%.3f", 0, 1e-20, 1, 1},           // prints 0.000
      {"%6.0f", 42, 42, 1, 1},            // blanks of the field width
      {"%.7e", 1e5, 100000.0004, 1, 1},
      {"%.2f", 1e300, 1e300, 1, 1},       // over 300 characters
      {"%400.1f", 7, 7, 1, 1},
      {"%.8g", 0, INFINITY, 0, 1},
      {"%.8g", 0, -INFINITY, 0, 1},
      {"%.8g", 0, NAN, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
    free(settings.number.format);
    settings.number.format = dupstr(c.format, nullptr);
    int notinteger = -1;
    EXPECT_EQ(c.same, round_to_displayed(settings.number, c.target, c.value, &notinteger));
    EXPECT_EQ(c.notinteger, notinteger);
    EXPECT_EQ(c.same, round_to_displayed(settings.number, c.target, c.value, nullptr));
  }
}

TEST_F(numformattest, exponentialonandoff) {
  static const struct {
    const char *start;
    const char *on;
    char saved;
  } cases[] = {
      {"%.8g", "%.7e", 'g'},
      {"%.4f", "%.4e", 'f'},
      {"%.5G", "%.4e", 'G'},
      {"%+10.3f", "%+10.3e", 'f'},  // typed flags and width survive
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    std::string messages;
    ASSERT_EQ(0, tryformat(c.start, &messages));
    settings.number.savedtype = 0;
    setexponential(settings.number, 1);
    EXPECT_STREQ(c.on, settings.number.format);
    EXPECT_EQ(c.saved, settings.number.savedtype);
    setexponential(settings.number, 1);
    EXPECT_STREQ(c.on, settings.number.format);
    EXPECT_EQ(c.saved, settings.number.savedtype);
    setexponential(settings.number, 0);
    EXPECT_STREQ(c.start, settings.number.format);
    EXPECT_EQ(c.saved, settings.number.formattype);
  }
}

// Two formats switched in turn each come back to their own type: what a
// switch remembers belongs to the format switched.
TEST_F(numformattest, exponentialremembersthetypeofitsownformat) {
  settingsrecord other;
  setdefaults(other);
  other.number.formattype = 'f';
  setnumformat(other.number);
  setexponential(settings.number, 1);
  setexponential(other.number, 1);
  EXPECT_STREQ("%.7e", settings.number.format);
  EXPECT_STREQ("%.8e", other.number.format);
  setexponential(settings.number, 0);
  setexponential(other.number, 0);
  EXPECT_STREQ("%.8g", settings.number.format);
  EXPECT_STREQ("%.8f", other.number.format);
  free(other.number.format);
  free(other.number.formatflags);
}

TEST_F(numformattest, exponentialunchangedwhenalreadyso) {
  // A typed format is left exactly as typed, not rebuilt, when the switch
  // asks for the state already in force.
  std::string messages;
  ASSERT_EQ(0, tryformat("%.0g", &messages));
  setexponential(settings.number, 0);
  setexponential(settings.number, 0);
  EXPECT_STREQ("%.0g", settings.number.format);
  EXPECT_EQ(1, settings.number.digits);

  ASSERT_EQ(0, tryformat("%.3E", &messages));
  settings.number.savedtype = 'f';
  setexponential(settings.number, 1);
  EXPECT_STREQ("%.3E", settings.number.format);
  EXPECT_EQ('f', settings.number.savedtype);

  // With no type saved, switching off falls back to g.
  settings.number.savedtype = 0;
  setexponential(settings.number, 0);
  EXPECT_STREQ("%.4g", settings.number.format);
}


// formatnumber writes the default form without printf; every text must be
// printf's own, digit for digit.
std::string printfnumber(double value, const char *format) {
  char text[512];
  snprintf(text, sizeof text, format, value);
  return text;
}

std::string formatted(double value, const char *format) {
  char text[512];
  int len = formatnumber(text, sizeof text, value, format);
  EXPECT_EQ(static_cast<int>(strlen(text)), len);
  return text;
}

TEST(formatnumber, edgecasesmatchprintf) {
  static const double values[] = {
      0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 2.0 / 3, 3.0, 91.44, 0.010936133,
      // exact powers of ten, and where %g switches to an exponent
      1e-5, 1e-4, 1e-3, 1e7, 1e8, 1e9, 1e15, 1e16, 1e17, 1e22, 1e23, 1e-300,
      0.0001, 0.00009999999995, 99999999.0, 100000000.0,
      // values that round up into the next decade
      9.99999995e5, 9.999999949e5, 9.99999995e-5, 99999999.5, 999999999.5,
      0.99999999995, 9.5, 0.95, 9.9999999999999995e22,
      // ties in decimal that are not ties in binary, and exact binary ties
      0.125, 0.375, 2.5, 3.5, 1.0000000050000000, 1.00000005, 2.675, 1e21 + 1,
      // the ends of the range
      DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
      4.9406564584124654e-324 * 3, 2.2250738585072009e-308, DBL_EPSILON,
      1.7976931348623157e308 / 10, 123456789012345678.0, 1e-310, 5e-320,
  };
  for (double value : values) {
    for (int precision = 1; precision <= 17; precision++) {
      char format[8];
      snprintf(format, sizeof format, "%%.%dg", precision);
      SCOPED_TRACE(printfnumber(value, "%.17g") + " with " + format);
      EXPECT_EQ(printfnumber(value, format), formatted(value, format));
    }
  }
}

TEST(formatnumber, otherformatsandvaluesgotoprintf) {
  static const char *const formats[] = {"%.8g", "%.8G", "%#.8g", "%12.8g", "%-.8g",
                                        "%+.8g", "%.0g", "%.20g", "%.3e",  "%.6f",
                                        "%g",    "%.8a", "%.8g%%"};
  static const double values[] = {0.0, -0.0, 1.5, -2.25e-7, 1e300,
                                  HUGE_VAL, -HUGE_VAL, NAN, -NAN};
  for (const char *format : formats)
    for (double value : values) {
      SCOPED_TRACE(std::string(format) + " of " + printfnumber(value, "%.17g"));
      EXPECT_EQ(printfnumber(value, format), formatted(value, format));
    }
}

TEST(formatnumber, randomvaluesmatchprintf) {
  // Random bit patterns cover every exponent, subnormals included;
  // random short decimals are the values conversions really print.
  std::mt19937_64 random(20261229);
  for (int i = 0; i < 200000; i++) {
    double value;
    if (i % 2) {
      uint64_t bits = random();
      memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value))
        continue;
    } else {
      value = static_cast<double>(random() % 2000000001) *
              std::pow(10.0, static_cast<int>(random() % 41) - 20) / 1000;
    }
    int precision = 1 + static_cast<int>(random() % 17);
    char format[8];
    snprintf(format, sizeof format, "%%.%dg", precision);
    std::string expected = printfnumber(value, format);
    std::string actual = formatted(value, format);
    if (expected != actual) {
      ADD_FAILURE() << printfnumber(value, "%a") << " with " << format << ": printf "
                    << expected << ", formatnumber " << actual;
      break;
    }
  }
}

TEST(formatnumber, shortbuffercutslikesnprintf) {
  char text[4];
  EXPECT_EQ(10, formatnumber(text, sizeof text, 0.01093613, "%.8g"));
  EXPECT_STREQ("0.0", text);
}

}  // namespace
