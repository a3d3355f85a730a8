// variables.cc: a session's runtime variables, defined as "_name = text" or
// "_name := text" at the program's prompt defines them.
#include <cstring>
#include <new>
#include <string>

#include "api/capture.h"
#include "api/handles.h"
#include "api/results.h"
#include "algebra/context.h"
#include "search/variables.h"

quorvex_status quorvex_session_define(quorvex_session *session, const char *name,
                                      const char *expression, int fixed, char **message) {
  if (message)
    *message = nullptr;
  std::string said;
  quorvex_status status = QUORVEX_OK;
  std::string n, e;
  if (!session || !name || !expression) {
    status = QUORVEX_INVALID_ARGUMENT;
    said = "a session, a name and an expression are required\n";
  } else if (!preparetext(name, &n) || !preparetext(expression, &e)) {
    status = QUORVEX_INVALID_ARGUMENT;
    said = "Error: invalid/nonprinting UTF-8 on input\n";
  } else if (n.find_first_of("=:") != std::string::npos) {
    // The line is split at its first '=': a name holding one would be read
    // as another definition.
    status = QUORVEX_INVALID_ARGUMENT;
    said = "Invalid variable name: " + n + "\n";
  } else {
    try {
      enginescope scope(session);
      capture shown;
      outputsink out = shown.sink();
      evalcontext &ctx = *session->state.context;
      ctx.notes = out.screen;
      std::string line = n + (fixed ? ":=" : "=") + e;
      int handled = definevariable(session->state, out, &line[0], -1);
      ctx.notes = nullptr;
      said = shown.text();
      // A definition kept is silent; whatever was said is why it was not.
      // A line that reads as no definition ("_x<" and "= ..." make a
      // comparison of it) is refused as such.
      if (!handled || (said.empty() && !findvariable(ctx.variables, n))) {
        status = QUORVEX_INVALID_ARGUMENT;
        said = "Not a variable definition: " + n + (fixed ? " := " : " = ") + e + "\n";
      } else if (!said.empty()) {
        status = QUORVEX_EVALUATION_ERROR;
      }
    } catch (...) {
      status = QUORVEX_NO_MEMORY;
      said.clear();
    }
  }
  if (message && !said.empty())
    *message = copytext(said);
  return status;
}
