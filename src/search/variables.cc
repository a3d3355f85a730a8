// variables.cc: runtime variables defined at the "You have" prompt:
// _name = expression keeps the text, _name := expression keeps its value.
#include "search/variables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/context.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "database/definitions.h"
#include "output/evaluate.h"
#include "output/sink.h"

// The definition text of a reduced value: the factor with 17 significant
// digits, then each run of equal names with its power, the denominator
// after "/ ".
static std::string valuetext(const unitvalue *u) {
  char factor[40];
  snprintf(factor, sizeof factor, "%.*g ", 17, u->factor);
  std::string text = factor;
  for (int which = 0; which < 2; which++) {
    const unitname *product = which ? u->denominator : u->numerator;
    bool opened = false;
    for (int i = 0; product[i];) {
      if (product[i] == NULLNAME) {
        i++;
        continue;
      }
      if (which && !opened) {
        text += "/ ";
        opened = true;
      }
      int run = 1;
      int next = i + 1;
      for (; product[next]; next++) {
        if (product[next] == NULLNAME)
          continue;
        if (strcmp(product[next], product[i]))
          break;
        run++;
      }
      text += product[i];
      if (run > 1)
        text += "^" + std::to_string(run);
      text += ' ';
      i = next;
    }
  }
  return text;
}

int definevariable(const session &sess, outputsink &out, char *line, int col) {
  char *equals = strchr(line, '=');
  if (!equals || (equals > line && (equals[-1] == '<' || equals[-1] == '>')) ||
      equals[1] == '=')
    return 0;
  std::string whole = line;
  *equals = 0;
  char *value = equals + 1;
  // Error displays go to out's screen, never the log (for the program:
  // standard output; the library captures them).
  outputsink screen = out.screenonly();
  unitvalue computed;
  resetunit(&computed);
  int valuecol = col < 0 ? -1 : col + static_cast<int>(value - line);  // negative: no caret
  if (evaluateinput(sess, screen, &computed, value, valuecol)) {
    releaseunit(&computed);
    return 1;
  }
  size_t namelen = strlen(line);
  bool fixed = namelen > 0 && line[namelen - 1] == ':';
  std::string definition;
  const char *previous = nullptr;  // interned, so it outlives a redefinition
  if (fixed) {
    line[namelen - 1] = 0;
    definition = valuetext(&computed);
    trimspaces(line);
  } else {
    trimspaces(line);
    if (const unitentry *entry = findvariable(sess.context->variables, line))
      previous = entry->definition;
    definition = value;
  }
  releaseunit(&computed);
  trimspaces(&definition[0]);
  definition.resize(strlen(definition.c_str()));
  // _2 to _9 always mean powers of the previous result, so they cannot name
  // a variable.
  bool power = line[0] == '_' && line[1] >= '2' && line[1] <= '9' && !line[2];
  if (line[0] != '_' || power || newvariable((*sess.context), line, definition.c_str())) {
    out.error("Invalid variable name: %s\n", line);
  } else if (fixed) {
    out.logvariable(whole.c_str());
  } else {
    unitvalue check;
    resetunit(&check);
    if (!evaluateinput(sess, screen, &check, line, -1)) {
      out.logvariable(whole.c_str());
    } else if (previous) {
      newvariable((*sess.context), line, previous);
    }
    releaseunit(&check);
  }
  return 1;
}
