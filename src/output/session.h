// session.h: the state of one person's use of the program: the settings,
// the log, the data files' prompt prefix, the date of the exchange rates,
// whether the run is interactive and the pager command.  The driver (or a
// library session) owns one and hands its parts down.
#pragma once

#include <cstdio>
#include <string>

#include "algebra/context.h"
#include "core/settings.h"

struct session {
  settingsrecord settings;
  FILE *log = nullptr;           // open log, or null
  char *promptprefix = nullptr;  // owned: the data files' prompt text, or null
  std::string rates;             // "YYYY-MM-DD" of the exchange rates, "" when none were read
  int interactive = 1;           // no expression was given on the command line
  const char *pager = "more";    // PAGER, or "more"
  // The evaluation context (database, '_', variables, memos) this session
  // converts in.  Its owner (the driver, or a library session) sets it and
  // keeps both alive together; a pointer because nearly every display and
  // search function needs the session and its context at once.
  evalcontext *context = nullptr;
};

// The session's context, reading '-' and '*' as the session's settings say.
inline evalcontext &sessioncontext(const session &sess) {
  sess.context->lex = sess.settings.lexer;
  return *sess.context;
}
