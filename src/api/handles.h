// handles.h: the records behind the library's handles, and the scope that
// gives each call its context (and the loading lock, when opening).
//
// Each database handle owns its tables and each session an evaluation
// context over them ("_", what lookups remember) and its settings; every
// call hands both down.  A database is only read once it is open (its
// functions are all made at load), so conversions on different sessions
// run in parallel without a lock; one session is used by one thread at a
// time.  Opening a database and discovery hold a process-wide lock.
#pragma once

#include <clocale>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quorvex.h"
#include "algebra/context.h"
#include "algebra/database.h"
#include "algebra/unitvalue.h"
#include "core/settings.h"
#include "output/session.h"

struct quorvex_database {
  std::unique_ptr<database> tables;
  long units = 0;
  long prefixes = 0;
  long functions = 0;
  std::string rates;  // the date of the exchange rates read, or ""
};

// A session: its settings, handed to every call, and its context over its
// database's tables, which holds "_".
struct quorvex_session {
  quorvex_database *database = nullptr;
  std::unique_ptr<evalcontext> context;
  session state;  // owns its format texts; never a log, never interactive

  quorvex_session() = default;
  quorvex_session(const quorvex_session &) = delete;
  quorvex_session &operator=(const quorvex_session &) = delete;
  ~quorvex_session();
};

// Gives one call a context: a session's own, or for a database alone a
// context of the scope's own.  Given neither (opening a database), holds
// the loading lock.  Text widths and multibyte conversions use a UTF-8
// locale of this thread only.
class enginescope {
 public:
  explicit enginescope(quorvex_session *session, const quorvex_database *database = nullptr);
  ~enginescope();
  enginescope(const enginescope &) = delete;
  enginescope &operator=(const enginescope &) = delete;

  // The context of this call: the session's, or the scope's own.
  evalcontext &context() { return *ctx; }

 private:
  std::unique_lock<std::mutex> hold;
  quorvex_session *owner;
  locale_t previous;
  std::unique_ptr<evalcontext> own;
  evalcontext *ctx = nullptr;
};

// Puts the defaults of a new session into s.
void defaultsession(quorvex_session *s);

// A copy of text that the caller frees with free(), or null.
char *copytext(const std::string &text);
