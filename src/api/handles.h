// handles.h: the records behind the library's handles, the lock every call
// takes, and the scope that lends a session's state to the engine.
//
// A session's settings travel with every call, but the engine still keeps
// its tables and "_" in process globals.  Until they live in objects, every
// call holds one process-wide lock, and one process holds one database
// content: opening the same files again shares it, other files are refused
// (QUORVEX_UNSUPPORTED).  Threads are safe but do not convert in parallel.
// The handles and the functions of quorvex.h do not depend on this.
#pragma once

#include <clocale>
#include <mutex>
#include <string>
#include <vector>

#include "quorvex.h"
#include "algebra/unitvalue.h"
#include "core/settings.h"
#include "output/session.h"

struct quorvex_database {
  long units = 0;
  long prefixes = 0;
  long functions = 0;
  std::string rates;  // the date of the exchange rates read, or ""
};

// A session: its settings, handed to every call, and "_", kept apart from
// the engine between calls.
struct quorvex_session {
  quorvex_database *database = nullptr;
  session state;  // owns its format texts; never a log, never interactive
  unitvalue last;
  bool lastset = false;

  quorvex_session() = default;
  quorvex_session(const quorvex_session &) = delete;
  quorvex_session &operator=(const quorvex_session &) = delete;
  ~quorvex_session();
};

// Holds the engine lock for one call and, given a session, puts its "_"
// into the engine; what the call changed in it is kept in the session when
// the scope ends.  Text widths and multibyte conversions use a UTF-8 locale
// of this thread only.
class enginescope {
 public:
  explicit enginescope(quorvex_session *session);
  ~enginescope();
  enginescope(const enginescope &) = delete;
  enginescope &operator=(const enginescope &) = delete;

 private:
  std::lock_guard<std::mutex> hold;
  quorvex_session *owner;
  locale_t previous;
};

// Puts the defaults of a new session into s (under the lock).
void defaultsession(quorvex_session *s);

// A copy of text that the caller frees with free(), or null.
char *copytext(const std::string &text);
