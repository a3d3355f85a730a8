// api_test.cc: the records the library returns, its sessions, converters,
// listings, and its answers to hostile arguments and to threads.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include "apitest.h"

namespace {

// Exercises the library through its C interface and checks what comes back: status codes, numbers,
// printed lines and who frees what. Tests that use the shipped units take sessions from
// newsession, which share one database, so settings, variables and the previous result start fresh
// with a session while the unit tables are common to them. Tests about opening databases write
// small data files of their own and, where messages or the environment matter, open them in a
// child process. Owners free the results of convert and the sessions of newsession; converters,
// lists and strings are freed by hand after their last use.
TEST(results, describeeachoutcome) {
  struct outcome {
    const char *have;
    const char *want;
    quorvex_status status;
    quorvex_kind kind;
    double factor;  // NaN: not checked
    int reciprocal;
    const char *unknown;
    long offset;
    bool inwant;
    const char *havereduced;
    const char *wantreduced;
  };
  // Factors are in the wanted unit: 3 ft is 3 * 30.48 = 91.44 cm. For 2 Hz to s the units match
  // only after inversion, so the factor is 1 / 2 = 0.5 and reciprocal is 1. A parse error's offset
  // counts from 0: in "3 ft + " it is 6, just past the plus sign. An offset of -1 means there is
  // none.
  const outcome table[] = {
      {"3 ft", "cm", QUORVEX_OK, QUORVEX_KIND_CONVERSION, 91.44, 0, "", -1, false, "", ""},
      {"2 Hz", "s", QUORVEX_OK, QUORVEX_KIND_CONVERSION, 0.5, 1, "", -1, false, "", ""},
      {"mile", "", QUORVEX_OK, QUORVEX_KIND_DEFINITION, 1609.344, 0, "", -1, false, "1609.344 m", ""},
      {"3 fot", "cm", QUORVEX_UNKNOWN_UNIT, QUORVEX_KIND_CONVERSION, NAN, 0, "fot", -1, false, "", ""},
      {"3 ft", "xyzzy", QUORVEX_UNKNOWN_UNIT, QUORVEX_KIND_CONVERSION, NAN, 0, "xyzzy", -1, true, "", ""},
      {"3 ft + ", "cm", QUORVEX_PARSE_ERROR, QUORVEX_KIND_CONVERSION, NAN, 0, "", 6, false, "", ""},
      {"ft", "kg s", QUORVEX_NOT_CONFORMABLE, QUORVEX_KIND_CONVERSION, NAN, 0, "", -1, false, "0.3048 m", "1 kg s"},
      {"3 s", "tempC", QUORVEX_NOT_CONFORMABLE, QUORVEX_KIND_FUNCTION, NAN, 0, "", -1, false, "3 s", "1 K"},
      {"-300 K", "tempC", QUORVEX_DOMAIN_ERROR, QUORVEX_KIND_FUNCTION, NAN, 0, "", -1, false, "-300 K", ""},
      {"tempF(212)", "tempC", QUORVEX_OK, QUORVEX_KIND_FUNCTION, 100, 0, "", -1, false, "", ""},
      {"tempC", "", QUORVEX_OK, QUORVEX_KIND_FUNCTION_DEFINITION, NAN, 0, "", -1, false, "", ""},
  };
  sessionptr s = newsession();
  for (const outcome &o : table) {
    SCOPED_TRACE(std::string(o.have) + " -> " + o.want);
    resultptr r = convert(s.get(), o.have, o.want);
    // Stops the test here, since the checks below dereference the result.
    ASSERT_TRUE(r);
    EXPECT_EQ(o.status, r->status) << quorvex_status_text(r->status) << ": " << r->message;
    EXPECT_EQ(o.kind, r->kind);
    // NaN compares unequal even to itself, so the unchecked rows must be found with isnan.
    if (!std::isnan(o.factor)) {
      // The tolerance scales with the expected value, so 1609.344 and 0.5 are held to the same
      // relative precision. The second check scales by the inverse for the same reason.
      EXPECT_NEAR(o.factor, r->factor, 1e-12 * o.factor);
      EXPECT_NEAR(1 / o.factor, r->reciprocal, 1e-12 / o.factor);
    }
    EXPECT_EQ(o.reciprocal, r->is_reciprocal);
    EXPECT_STREQ(o.unknown, r->unknown_name);
    EXPECT_EQ(o.offset, r->error_offset);
    // Which side an error lies in has meaning only for a failure, so successful rows leave the
    // flag unchecked.
    if (o.status != QUORVEX_OK) {
      EXPECT_EQ(o.inwant, r->error_in_want != 0);
    }
    EXPECT_STREQ(o.havereduced, r->have_reduced);
    EXPECT_STREQ(o.wantreduced, r->want_reduced);
    // The message is empty exactly when the status is OK, so a caller may test either one.
    EXPECT_EQ(o.status == QUORVEX_OK, !*r->message);
    // The stored length must agree with the terminating nul, so lines can be used as a C string or
    // as a counted buffer.
    EXPECT_EQ(strlen(r->lines), r->lines_length);
    EXPECT_GT(r->lines_length, 0u);
  }
}

TEST(results, unknownnamesbringsuggestions) {
  sessionptr s = newsession();
  resultptr r = convert(s.get(), "3 fot", "cm");
  ASSERT_GE(r->suggestion_count, 1u);
  EXPECT_STREQ("foot", r->suggestions[0]);
  // Slots past suggestion_count, up to the third, must be null rather than left with stray
  // pointers.
  for (size_t i = r->suggestion_count; i < 3; i++)
    EXPECT_EQ(nullptr, r->suggestions[i]);
}

// A unit list takes whole units from the left and leaves the rest to the last one. 2 m is 6.56 ft,
// so 6 ft are taken; the remaining 2 - 1.8288 = 0.1712 m is 6.7401575 in. A negative quantity
// gives every part the sign, and a list always reports one value per element, even when nothing
// remains.
TEST(results, unitlistshaveeveryelementsvalue) {
  sessionptr s = newsession();
  struct listcase {
    const char *have;
    const char *list;
    std::vector<double> values;
  } table[] = {
      {"2 m", "ft;in", {6, 6.7401575}},
      {"-2 m", "ft;in", {-6, -6.7401575}},
      {"1 ft", "ft;in", {1, 0}},        // the remainder runs out: in is 0
      {"90 min", "hr;min;s", {1, 30, 0}},
  };
  for (const listcase &c : table) {
    SCOPED_TRACE(std::string(c.have) + " -> " + c.list);
    resultptr r = convert(s.get(), c.have, c.list);
    ASSERT_EQ(QUORVEX_OK, r->status) << r->lines;
    EXPECT_EQ(QUORVEX_KIND_UNIT_LIST, r->kind);
    // The sizes must match before the loop indexes values by the table's count.
    ASSERT_EQ(c.values.size(), r->value_count);
    for (size_t i = 0; i < c.values.size(); i++)
      EXPECT_NEAR(c.values[i], r->values[i], 1e-6);
  }
}

// Two sessions on one database are changed and used in turn, so anything stored in the database
// instead of the session would show up in the other one's answers.
TEST(sessions, keeptheirownsettingsandpreviousresult) {
  sessionptr a = newsession();
  sessionptr b = newsession();
  char *why = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_session_set(a.get(), "digits", "12", &why));
  ASSERT_EQ(QUORVEX_OK, quorvex_session_set(a.get(), "verbose", "0", nullptr));
  // Twelve digits make "3.33333333333" plus a newline 14 characters, and verbose 0 drops the
  // leading tab and star. The untouched session still prints 8 digits with the "\t* " mark, 13
  // characters in all.
  EXPECT_EQ("3.33333333333\n", linesof(convert(a.get(), "10 ft", "3 ft").get()).substr(0, 14));
  EXPECT_EQ("\t* 3.3333333\n", linesof(convert(b.get(), "10 ft", "3 ft").get()).substr(0, 13));

  convert(a.get(), "2 m", "ft");
  convert(b.get(), "3 s", "min");
  // "_" is the previous quantity, not the previous answer: after 2 m to ft it is still 2 m, hence
  // 2000 mm. The other session keeps 3 s although its conversion ran last.
  EXPECT_DOUBLE_EQ(2000, convert(a.get(), "_", "mm")->factor);
  EXPECT_DOUBLE_EQ(3000, convert(b.get(), "_", "ms")->factor);
  sessionptr fresh = newsession();
  // A session that has converted nothing has no previous result, which is an evaluation error and
  // not an unknown unit.
  EXPECT_EQ(QUORVEX_EVALUATION_ERROR, convert(fresh.get(), "_", "m")->status);

  char *digits = quorvex_session_get(a.get(), "digits");
  EXPECT_STREQ("12", digits);
  quorvex_string_free(digits);
}

TEST(sessions, keeptheirownvariables) {
  sessionptr a = newsession();
  sessionptr b = newsession();
  // The fourth argument picks how a variable is kept: 0 stores the text, evaluated at use, and 1
  // stores the value at once. So _area is (0.6096 m)^2 = 0.37161216 m^2 for now, and _fixed stays
  // at 0.6096 m.
  ASSERT_EQ(QUORVEX_OK, quorvex_session_define(a.get(), "_len", "2 ft", 0, nullptr));
  ASSERT_EQ(QUORVEX_OK, quorvex_session_define(a.get(), "_area", "_len^2", 0, nullptr));
  ASSERT_EQ(QUORVEX_OK, quorvex_session_define(a.get(), "_fixed", "_len", 1, nullptr));
  EXPECT_DOUBLE_EQ(0.6096, convert(a.get(), "_len", "m")->factor);
  EXPECT_NEAR(0.37161216, convert(a.get(), "_area", "m^2")->factor, 1e-12);
  // A kept text follows a redefinition; a value taken with := does not.
  ASSERT_EQ(QUORVEX_OK, quorvex_session_define(a.get(), "_len", "1 m", 0, nullptr));
  // With _len now 1 m, the text "_len^2" evaluates to 1 m^2.
  EXPECT_DOUBLE_EQ(1, convert(a.get(), "_area", "m^2")->factor);
  EXPECT_DOUBLE_EQ(0.6096, convert(a.get(), "_fixed", "m")->factor);
  // The variable lives in the first session only, so to the second it is just an unknown name.
  EXPECT_EQ(QUORVEX_UNKNOWN_UNIT, convert(b.get(), "_len", "m")->status);

  struct refused {
    const char *name, *expression;
    quorvex_status status;
    const char *message;
  } cases[] = {
      {"len", "1 m", QUORVEX_EVALUATION_ERROR, "Invalid variable name: len\n"},
      {"_3", "1 m", QUORVEX_EVALUATION_ERROR, "Invalid variable name: _3\n"},
      {"_x", "1 zzz", QUORVEX_EVALUATION_ERROR, "Unknown unit 'zzz'\n"},
      {"_y", "1 +", QUORVEX_EVALUATION_ERROR, "Error in '1 +': Parse error\n"},
      {"_a=b", "1 m", QUORVEX_INVALID_ARGUMENT, "Invalid variable name: _a=b\n"},
      {"_x<", "1 m", QUORVEX_INVALID_ARGUMENT, "Not a variable definition: _x< = 1 m\n"},
      {"_x", "= 1 m", QUORVEX_INVALID_ARGUMENT, "Not a variable definition: _x = = 1 m\n"},
  };
  // The rows fall in two groups. Evaluation errors come from definitions that are read but
  // rejected, for a bad name or an expression that fails. Invalid arguments come from a name or
  // expression that would change the shape of the joined text "name = expression", as a stray "="
  // or "<" does.
  for (const refused &c : cases) {
    SCOPED_TRACE(c.name);
    char *why = nullptr;
    EXPECT_EQ(c.status, quorvex_session_define(a.get(), c.name, c.expression, 0, &why));
    EXPECT_STREQ(c.message, why);
    quorvex_string_free(why);
  }
  // Null arguments are refused even when no place for a message is given.
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_session_define(nullptr, "_x", "1", 0, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_session_define(a.get(), nullptr, "1", 0, nullptr));
}

TEST(sessions, refusebadsettingsandkeeptheoldvalue) {
  sessionptr s = newsession();
  // The values lie just outside what is accepted or have the wrong form: digits 16 is refused
  // while the identity test sets 15, and a format with an integer conversion or an extra %n is
  // refused. "dig" shows that a setting's name must be written in full.
  const char *bad[][2] = {{"verbose", "3"}, {"digits", "0"}, {"digits", "16"}, {"format", "%d"},
                          {"format", "%.3f%n"}, {"strict", "maybe"}, {"nosuch", "1"}, {"dig", "4"}};
  for (const auto &b : bad) {
    SCOPED_TRACE(std::string(b[0]) + "=" + b[1]);
    char *why = nullptr;
    EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_session_set(s.get(), b[0], b[1], &why));
    ASSERT_NE(nullptr, why);
    EXPECT_NE('\0', why[0]);
    quorvex_string_free(why);
  }
  // After all the refusals the session still prints with its default settings: two lines at 8
  // digits, the second being 1 / 91.44.
  EXPECT_EQ("\t* 91.44\n\t/ 0.010936133\n", linesof(convert(s.get(), "3 ft", "cm").get()));
}

// Each converter is applied to one number and then to an array, and both must agree with the
// expected value. For a function such as tempF the input is the function's argument, so 212 stands
// for tempF(212).
TEST(converters, applytonumbersandarrays) {
  sessionptr s = newsession();
  struct convertercase {
    const char *have;
    const char *want;
    double in;
    double out;
    int linear;
  } table[] = {
      {"ft", "cm", 3, 91.44, 1},
      {"mph", "km/hr", 60, 96.56064, 1},
      {"tempF", "tempC", 212, 100, 0},
      {"tempC", "tempF", -40, -40, 0},
      {"K", "tempF", 273.15, 32, 0},
      {"Hz", "s", 4, 0.25, 0},  // reciprocal
  };
  for (const convertercase &c : table) {
    SCOPED_TRACE(std::string(c.have) + " -> " + c.want);
    quorvex_converter *conv = nullptr;
    ASSERT_EQ(QUORVEX_OK, quorvex_converter_new(s.get(), c.have, c.want, &conv, nullptr));
    double out;
    EXPECT_EQ(QUORVEX_OK, quorvex_converter_apply(conv, c.in, &out));
    // The absolute part keeps the tolerance above zero if an expected value is 0, where the
    // relative part vanishes.
    EXPECT_NEAR(c.out, out, 1e-9 * fabs(c.out) + 1e-12);
    std::vector<double> column = {c.in, c.in, c.in};
    // Input and output are the same buffer here: converting in place is part of what callers may
    // do.
    EXPECT_EQ(QUORVEX_OK, quorvex_converter_apply_array(conv, column.data(), column.data(), 3));
    for (double v : column)
      EXPECT_NEAR(c.out, v, 1e-9 * fabs(c.out) + 1e-12);
    int linear;
    // A converter is linear only when a single multiplication does the work. Temperature functions
    // have an offset and Hz to s divides, 1 / 4 = 0.25, so both report 0.
    quorvex_converter_factor(conv, &linear);
    EXPECT_EQ(c.linear, linear);
    quorvex_converter_free(conv);
  }
}

TEST(converters, reportwhattheycannotdo) {
  sessionptr s = newsession();
  // Starting from a non-null pointer shows that a failed call stores null itself; with a null
  // start the check below would prove nothing.
  quorvex_converter *conv = reinterpret_cast<quorvex_converter *>(1);
  quorvex_result *r = nullptr;
  EXPECT_EQ(QUORVEX_NOT_CONFORMABLE, quorvex_converter_new(s.get(), "ft", "s", &conv, &r));
  EXPECT_EQ(nullptr, conv);
  // A failure still hands over a result that explains it, and the caller must free it.
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("0.3048 m", r->have_reduced);
  quorvex_result_free(r);
  EXPECT_EQ(QUORVEX_UNKNOWN_UNIT, quorvex_converter_new(s.get(), "ft", "blarg", &conv, nullptr));

  ASSERT_EQ(QUORVEX_OK, quorvex_converter_new(s.get(), "K", "tempC", &conv, nullptr));
  double in[] = {300, -5, 0};
  double out[3];
  // A bad element does not stop the array. -5 K lies below absolute zero, so its output is NaN and
  // the call reports a domain error, yet 300 K before it and 0 K after it are converted to 26.85
  // and -273.15.
  EXPECT_EQ(QUORVEX_DOMAIN_ERROR, quorvex_converter_apply_array(conv, in, out, 3));
  EXPECT_NEAR(26.85, out[0], 1e-9);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_NEAR(-273.15, out[2], 1e-9);
  quorvex_converter_free(conv);
}

TEST(listings, conformableandsearch) {
  sessionptr s = newsession();
  quorvex_list *l = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_search(s.get(), "gallon", &l));
  ASSERT_GT(l->count, 5u);
  bool found = false;
  for (size_t i = 0; i < l->count; i++) {
    EXPECT_NE(nullptr, strstr(l->names[i], "gallon"));
    // Strictly less than means the names are sorted by byte value and also that no name appears
    // twice.
    if (i) {
      EXPECT_LT(strcmp(l->names[i - 1], l->names[i]), 0);
    }
    if (!strcmp(l->names[i], "usgallon")) {
      found = true;
      EXPECT_STREQ("231 inch^3", l->definitions[i]);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_NE(nullptr, strstr(l->lines, "usgallon"));
  quorvex_list_free(l);

  // l is reused for each listing, so the previous list has to be freed before the next call
  // overwrites the pointer.
  ASSERT_EQ(QUORVEX_OK, quorvex_conformable(s.get(), "m^3", &l));
  bool liter = false;
  for (size_t i = 0; i < l->count; i++)
    liter = liter || !strcmp(l->names[i], "liter");
  EXPECT_TRUE(liter);
  quorvex_list_free(l);

  // Finding nothing is a success: the list is empty but still carries a line to print.
  EXPECT_EQ(QUORVEX_OK, quorvex_search(s.get(), "nosuchnameanywhere", &l));
  EXPECT_EQ(0u, l->count);
  EXPECT_STREQ("No matching units found.\n", l->lines);
  quorvex_list_free(l);

  // l still holds the list freed just above, so the free that follows depends on the failing call
  // storing a new value in l.
  EXPECT_EQ(QUORVEX_UNKNOWN_UNIT, quorvex_conformable(s.get(), "blarg", &l));
  quorvex_list_free(l);
}

// The counts are loose lower bounds, so the data file can grow without touching this test. With 0
// as its second argument the check reports problems only, and an empty report means the shipped
// data has none.
TEST(database, countsandcheck) {
  long units = 0, prefixes = 0, functions = 0;
  ASSERT_EQ(QUORVEX_OK, quorvex_database_counts(shippeddatabase(), &units, &prefixes, &functions));
  EXPECT_GT(units, 1000);
  EXPECT_GT(prefixes, 20);
  EXPECT_GT(functions, 10);
  sessionptr s = newsession();
  char *report = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_check(s.get(), 0, &report));
  EXPECT_STREQ("", report);
  quorvex_string_free(report);
}

// Two databases of different files in one process, each with its own
// sessions: every answer comes from its own tables, and "_" stays with its
// session, whichever database was used last.
TEST(database, twodatabasesanswersidebyside) {
  // Owns a temporary file for one scope. mkstemp fills in the X's of name, so path is copied
  // afterwards, and fclose also closes the descriptor that fdopen took over. Don't copy a
  // datafile: both copies would unlink the same path.
  struct datafile {
    std::string path;
    explicit datafile(const char *text) {
      char name[] = "/tmp/quorvexapiXXXXXX";
      int fd = mkstemp(name);
      path = name;
      FILE *f = fdopen(fd, "w");
      fputs(text, f);
      fclose(f);
    }
    ~datafile() { unlink(path.c_str()); }
  };
  // Both files define widget and stretch with different values, so an answer from the wrong tables
  // shows as a wrong number. stretch(2) is 2 widget: 6 m in the first and 10 m in the second.
  datafile one("m !\nwidget 3 m\nfirstonly 2 m\nstretch(x) units=[1;m] x widget ; stretch / widget\n");
  datafile two("m !\nwidget 5 m\nsecondonly 7 m\nstretch(x) units=[1;m] x widget ; stretch / widget\n");
  const char *first[] = {one.path.c_str()};
  const char *second[] = {two.path.c_str()};
  quorvex_database *a = nullptr, *b = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_database_open(first, 1, &a, nullptr));
  ASSERT_EQ(QUORVEX_OK, quorvex_database_open(second, 1, &b, nullptr));
  quorvex_session *sa = quorvex_session_new(a);
  quorvex_session *sb = quorvex_session_new(b);
  ASSERT_TRUE(sa && sb);
  // The order of the steps matters. Each "_" must follow its own session's widget step, with the
  // other session used in between, so that a shared previous result would be caught.
  const struct {
    quorvex_session *session;
    const char *have;
    const char *want;
    quorvex_status status;
    double factor;
  } steps[] = {
      {sa, "widget", "m", QUORVEX_OK, 3},
      {sb, "widget", "m", QUORVEX_OK, 5},
      {sa, "_", "m", QUORVEX_OK, 3},
      {sb, "_", "m", QUORVEX_OK, 5},
      {sa, "firstonly", "m", QUORVEX_OK, 2},
      {sa, "secondonly", "m", QUORVEX_UNKNOWN_UNIT, NAN},
      {sb, "secondonly", "m", QUORVEX_OK, 7},
      {sb, "firstonly", "m", QUORVEX_UNKNOWN_UNIT, NAN},
      {sa, "stretch(2)", "m", QUORVEX_OK, 6},
      {sb, "stretch(2)", "m", QUORVEX_OK, 10},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(std::string(step.session == sa ? "first: " : "second: ") + step.have);
    resultptr r = convert(step.session, step.have, step.want);
    ASSERT_TRUE(r);
    EXPECT_EQ(step.status, r->status) << r->message;
    if (!std::isnan(step.factor)) {
      EXPECT_DOUBLE_EQ(step.factor, r->factor);
    }
  }
  // A converter through a function evaluates in its own database.
  quorvex_converter *ca = nullptr, *cb = nullptr;
  ASSERT_EQ(QUORVEX_OK, quorvex_converter_new(sa, "stretch", "m", &ca, nullptr));
  ASSERT_EQ(QUORVEX_OK, quorvex_converter_new(sb, "stretch", "m", &cb, nullptr));
  quorvex_session_free(sa);  // a converter outlives its session
  double x = 0;
  // The session is already gone here, but its database is still open, and 2 widget there is 6 m.
  EXPECT_EQ(QUORVEX_OK, quorvex_converter_apply(ca, 2, &x));
  EXPECT_DOUBLE_EQ(6, x);
  EXPECT_EQ(QUORVEX_OK, quorvex_converter_apply(cb, 2, &x));
  EXPECT_DOUBLE_EQ(10, x);
  quorvex_converter_free(ca);
  quorvex_converter_free(cb);
  quorvex_session_free(sb);
  // The databases are closed last, after the converters and sessions made from them.
  quorvex_database_close(a);
  quorvex_database_close(b);
}

// A failed open must give a null database and a message the caller frees, and must leave the
// database that other tests use in working order.
TEST(database, afailedopenleavesnothingbehind) {
  const char *missing[] = {"/nonexistent/file.units"};
  char *messages = nullptr;
  quorvex_database *db = nullptr;
  EXPECT_EQ(QUORVEX_FILE_ERROR, quorvex_database_open(missing, 1, &db, &messages));
  EXPECT_EQ(nullptr, db);
  ASSERT_NE(nullptr, messages);
  EXPECT_NE(nullptr, strstr(messages, "cannot open units data file"));
  quorvex_string_free(messages);
  sessionptr s = newsession();
  resultptr r = convert(s.get(), "3 ft", "cm");
  EXPECT_EQ(QUORVEX_OK, r->status);
}

TEST(safety, everyfunctiontakesnullandnonsense) {
  quorvex_result *r = reinterpret_cast<quorvex_result *>(1);
  // Even without a session the caller gets a result, and its status repeats the returned one.
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_convert(nullptr, "3 ft", "cm", &r));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, r->status);
  quorvex_result_free(r);
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_convert(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_definition(nullptr, nullptr, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_database_open(nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_database_discover(nullptr, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_database_counts(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, quorvex_session_new(nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_session_set(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, quorvex_session_get(nullptr, "digits"));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_search(nullptr, nullptr, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_conformable(nullptr, "m", nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_check(nullptr, 0, nullptr));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_converter_new(nullptr, nullptr, nullptr, nullptr, nullptr));
  double out = 0;
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_converter_apply(nullptr, 1, &out));
  // out began as 0, so NaN proves that the failing call wrote it; a caller who ignores the status
  // won't take 0 for an answer.
  EXPECT_TRUE(std::isnan(out));
  EXPECT_EQ(QUORVEX_INVALID_ARGUMENT, quorvex_converter_apply_array(nullptr, nullptr, nullptr, 3));
  // Every freeing function accepts null, so cleanup code needs no checks.
  quorvex_result_free(nullptr);
  quorvex_list_free(nullptr);
  quorvex_string_free(nullptr);
  quorvex_converter_free(nullptr);
  quorvex_session_free(nullptr);
  quorvex_database_close(nullptr);
  EXPECT_STREQ("unsupported", quorvex_status_text(QUORVEX_UNSUPPORTED));
  EXPECT_STREQ("unknown status", quorvex_status_text(static_cast<quorvex_status>(99)));
  EXPECT_EQ(std::string(QUORVEX_VERSION_TEXT), quorvex_version());

  // Texts no person would type: the answer is a status, never a crash.
  sessionptr s = newsession();
  // Nesting this deep must be answered with a status rather than exhaust the stack.
  std::string deep(5000, '(');
  const char *hostile[] = {"", " ", "\xff\xfe", "(((((((((((", "1e999999", "_", "~", ";;;", "ft^1e9",
                           "\t\n", "sqrt(-1)", "2^(1/0)", "ft;", deep.c_str()};
  for (const char *h : hostile)
    for (const char *w : {"", "cm", h, ";"}) {
      resultptr answer = convert(s.get(), h, w);
      ASSERT_TRUE(answer);
      // Success and an empty message must go together for every pairing, whichever status a given
      // text earns.
      EXPECT_EQ(strlen(answer->message) == 0, answer->status == QUORVEX_OK) << h << " -> " << w;
    }
}

// Each thread sets its own digit count, 4 to 11, on its own session while all share one database.
// Failures are counted in the threads and asserted only after they have finished.
TEST(threads, manysessionsononedatabase) {
  const int THREADS = 8;
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock. A vector<bool> would not do, as its elements share bytes.
  std::vector<int> wrong(THREADS, 0);
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([t, &wrong] {
      sessionptr s = newsession();
      std::string digits = std::to_string(4 + t);
      quorvex_session_set(s.get(), "digits", digits.c_str(), nullptr);
      for (int i = 0; i < 200; i++) {
        resultptr r = convert(s.get(), "3 ft", "cm");
        char expected[64];
        snprintf(expected, sizeof expected, "\t* %.*g\n", 4 + t, 91.44);
        // Only the start of the lines is compared, up to the end of the first. %g drops trailing
        // zeros, so that line reads 91.44 at each of these digit counts.
        if (r->status != QUORVEX_OK || std::fabs(r->factor - 91.44) > 1e-12 ||
            linesof(r.get()).compare(0, strlen(expected), expected))
          wrong[t]++;
      }
    });
  // Joining first makes the threads' counts visible here and ends their use of wrong.
  for (std::thread &t : threads)
    t.join();
  for (int t = 0; t < THREADS; t++)
    EXPECT_EQ(0, wrong[t]) << "thread " << t;
}

}  // namespace

namespace {

// Opens a database of its own in a child process, where no other is loaded.
void openinchild(const std::string &text, const char *expected) {
  // In the threadsafe style the child runs the test again from its start, so it writes this file
  // anew before opening it.
  std::string path = testing::TempDir() + "quorvex_api_messages.units";
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs(text.c_str(), f);
  fclose(f);
  // The child runs this test alone from the start, so that no database of
  // an earlier test is loaded in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the open succeeded and gave a database, and what it wrote to
  // standard error must match expected, a regular expression.
  EXPECT_EXIT(
      {
        const char *files[] = {path.c_str()};
        quorvex_database *db = nullptr;
        char *messages = nullptr;
        quorvex_status status = quorvex_database_open(files, 1, &db, &messages);
        fprintf(stderr, "status %d messages [%s]", status, messages ? messages : "(null)");
        exit(status == QUORVEX_OK && db ? 0 : 1);
      },
      testing::ExitedWithCode(0), expected);
  remove(path.c_str());
}

// A faulty line doesn't fail the open: the status is still 0, and the warning about "lonely"
// follows the file's own message in the returned text.
TEST(database, returnswhatthedatafilessay) {
  // Nothing reaches standard output: the child's output would show in the
  // test's and the regular expression sees standard error only.
  openinchild("m !\nfoot 0.3048 m\n!message hello from the file\nlonely\n",
              "status 0 messages \\[hello from the file *\nquorvex: unit 'lonely' lacks a definition");
}

}  // namespace

namespace {

// The file sets the variable to "one" and then defines choice by its value, so choice is 1 m if
// the file's own setting is used and 2 m if the environment's "two" leaks in. The variable must
// afterwards be as it was, set or unset.
TEST(database, explicitfilesneithersetnorreadtheenvironment) {
  std::string path = testing::TempDir() + "quorvex_api_environment.units";
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("m !\n!set QUORVEX_TEST_CHOICE one\n"
        "!var QUORVEX_TEST_CHOICE one\nchoice 1 m\n!endvar\n"
        "!var QUORVEX_TEST_CHOICE two\nchoice 2 m\n!endvar\n", f);
  fclose(f);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The cast gives both elements the type const char *, which the braced list needs to deduce its
  // type.
  for (const char *before : {"two", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(before ? before : "(unset)");
    // The environment is changed in the child only, so neither the other round nor later tests see
    // it.
    EXPECT_EXIT(
        {
          if (before)
            setenv("QUORVEX_TEST_CHOICE", before, 1);
          else
            unsetenv("QUORVEX_TEST_CHOICE");
          const char *files[] = {path.c_str()};
          quorvex_database *db = nullptr;
          quorvex_database_open(files, 1, &db, nullptr);
          quorvex_session *s = quorvex_session_new(db);
          quorvex_result *r = nullptr;
          quorvex_convert(s, "choice", "m", &r);
          const char *after = getenv("QUORVEX_TEST_CHOICE");
          fprintf(stderr, "factor %g environment %s", r ? r->factor : -1, after ? after : "(unset)");
          exit(0);
        },
        testing::ExitedWithCode(0),
        std::string("factor 1 environment ") + (before ? before : "\\(unset\\)"));
  }
  remove(path.c_str());
}

}  // namespace
