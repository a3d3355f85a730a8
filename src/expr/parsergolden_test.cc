// parsergolden_test.cc: parseexpression against a table of generated
// expressions and the results that a bison-built parser of the same grammar
// gives for them (tests/data/parser-golden.txt, made by tools/parsercheck).
//
// One row per line, fields separated by tabs: the text, the minus setting,
// the oldstar setting, the code, the error position (-1 on success, where it
// is not compared), the reduced value's text ("reduction error N" when
// normalizeunit fails with N; empty on a parse error) and what the parse
// printed on standard output.  In the text, value and output fields "\t",
// "\n" and "\\" stand for a tab, a newline and a backslash.  Every row is
// parsed with '_' standing for 3 pgm / pgs.
#include "expr/grammar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "expr/lexer.h"
#include "core/settings.h"
#include "support/testsupport.h"

namespace {

struct goldenrow {
  int line;
  std::string text;
  int minus;
  int oldstar;
  int code;
  int position;
  std::string value;
  std::string printed;
};

std::string unescaped(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      char c = field[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string shown(const std::string &text) {
  std::string out;
  for (char c : text)
    out += c == '\t' ? std::string("\\t") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// The rows of the table; a malformed line fails the test and is skipped.
std::vector<goldenrow> readgolden(const std::string &path) {
  std::vector<goldenrow> rows;
  FILE *file = fopen(path.c_str(), "r");
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return rows;
  }
  std::string line;
  int number = 0;
  int c;
  do {
    c = fgetc(file);
    if (c != '\n' && c != EOF) {
      line += static_cast<char>(c);
      continue;
    }
    if (c == EOF && line.empty())
      break;
    number++;
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (fields.size() != 7) {
      ADD_FAILURE() << path << ":" << number << ": " << fields.size() << " fields, not 7";
    } else {
      rows.push_back(goldenrow{number, unescaped(fields[0]), atoi(fields[1].c_str()),
                               atoi(fields[2].c_str()), atoi(fields[3].c_str()),
                               atoi(fields[4].c_str()), unescaped(fields[5]),
                               unescaped(fields[6])});
    }
    line.clear();
  } while (c != EOF);
  fclose(file);
  return rows;
}

class parsergolden : public testing::Test {
 protected:
  // The value '_' stands for, in the test's own context.
  void SetUp() override {
    loadtestunits("parsergolden.units");
    ASSERT_EQ(0,
              parseexpression(testcontext(), &testcontext().last, "3 pgm / pgs", nullptr, nullptr));
    ASSERT_EQ(0, normalizeunit(testcontext(), &testcontext().last));
  }
};

TEST_F(parsergolden, agreeswithbisonparser) {
  const int SHOWN = 10;
  int mismatches = 0;
  for (const goldenrow &row : readgolden(QUORVEX_TESTDATA "/parser-golden.txt")) {
    evalcontext &ctx = testcontext();
    ctx.lex = lexersettings{};
    ctx.lex.minus = row.minus;
    ctx.lex.oldstar = row.oldstar;
    ctx.lastset = 1;
    unitvalue u;
    const char *message = nullptr;
    int position = -1;
    int code = 0;
    testing::internal::CaptureStderr();
    std::string printed = capturestdout(
        [&] { code = parseexpression(ctx, &u, row.text.c_str(), &message, &position); });
    std::string complaints = testing::internal::GetCapturedStderr();
    std::string value;
    if (code == 0) {
      int err = normalizeunit(ctx, &u);
      if (err) {
        value = "reduction error " + std::to_string(err);
      } else {
        value = buildunitstr(&u, testsession().settings.number.format);
      }
    }
    releaseunit(&u);
    bool same = code == row.code && (code == 0 || position == row.position) &&
                value == row.value && printed == row.printed && complaints.empty();
    if (!same && ++mismatches <= SHOWN) {
      ADD_FAILURE() << "parser-golden.txt:" << row.line << ": \"" << shown(row.text)
                    << "\" minus " << row.minus << " oldstar " << row.oldstar
                    << "\n  expected code " << row.code << " position " << row.position
                    << " value \"" << row.value << "\" output \"" << shown(row.printed) << "\""
                    << "\n  got      code " << code << " position "
                    << (code ? position : -1) << " value \"" << value << "\" output \""
                    << shown(printed) << "\"" << (complaints.empty() ? "" : " stderr \"")
                    << shown(complaints) << (complaints.empty() ? "" : "\"");
    }
  }
  if (mismatches > SHOWN)
    ADD_FAILURE() << "and " << mismatches - SHOWN << " more rows differ";
}

}  // namespace
