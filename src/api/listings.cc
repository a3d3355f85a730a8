// listings.cc: the conformable units of an expression, the search of
// names, and the database check.
#include <new>
#include <string>
#include <vector>

#include "api/capture.h"
#include "api/handles.h"
#include "api/results.h"
#include "output/evaluate.h"
#include "search/check.h"
#include "search/listing.h"

namespace {

// A listing of the conformable units (match given) or of a search.
quorvex_status listing(quorvex_session *session, const char *text, bool conformable,
                       quorvex_list **list) {
  if (list)
    *list = nullptr;
  liststore *l = new (std::nothrow) liststore;
  if (!l)
    return QUORVEX_NO_MEMORY;
  std::string prepared;
  if (!session || !text) {
    l->status = QUORVEX_INVALID_ARGUMENT;
    l->messagetext = "a session and a text are required";
  } else {
    try {
      // The scope must exist before preparetext runs, as the text width measured there depends on
      // the UTF-8 locale the scope sets for this thread.
      enginescope scope(session);
      const ::session &sess = session->state;
      capture shown;
      std::vector<listedname> found;
      if (!shown.stream()) {
        l->status = QUORVEX_NO_MEMORY;
      } else if (!preparetext(text, &prepared)) {
        l->status = QUORVEX_INVALID_ARGUMENT;
        l->messagetext = "invalid/nonprinting UTF-8";
      } else if (conformable) {
        outputsink screen = shown.sink();
        unitvalue u;
        resetunit(&u);
        // A failed evaluation is described by a second parse into a temporary record. Only its
        // status and message go into the list; the error offset and suggestions are dropped with
        // it.
        if (evaluateinput(sess, screen, &u, prepared.c_str(), -1)) {
          resultstore failure;
          describefailure(sess, &failure, prepared.c_str(), false);
          l->status = failure.status;
          l->messagetext = failure.messagetext;
        } else {
          listunits(sess, shown.stream(), &u, nullptr, &found);
        }
        // Reached after failure and success alike, once listunits is done with u.
        releaseunit(&u);
      } else {
        listunits(sess, shown.stream(), nullptr, prepared.c_str(), &found);
      }
      for (listedname &n : found) {
        l->nametexts.push_back(n.name);
        l->definitiontexts.push_back(n.text);
      }
      // Taken on failure too, so whatever evaluateinput printed before giving up still reaches the
      // caller.
      l->linestext = shown.text();
    } catch (...) {
      l->status = QUORVEX_NO_MEMORY;
    }
  }
  // Comes after the last change to the texts, because the public fields point into them.
  l->publish();
  quorvex_status status = l->status;
  // The caller receives a list even when the status is an error, to read its message, and frees it
  // with quorvex_list_free. Without a place for it, only the status is returned.
  if (list)
    *list = l;
  else
    delete l;
  return status;
}

}  // namespace

extern "C" {

quorvex_status quorvex_conformable(quorvex_session *session, const char *expression,
                                   quorvex_list **list) {
  return listing(session, expression, true, list);
}

quorvex_status quorvex_search(quorvex_session *session, const char *text, quorvex_list **list) {
  return listing(session, text, false, list);
}

void quorvex_list_free(quorvex_list *list) {
  // The handle is the base part of a liststore, so it is deleted as one to destroy the strings and
  // vectors too.
  delete static_cast<liststore *>(list);
}

quorvex_status quorvex_check(quorvex_session *session, int verbose, char **report) {
  if (report)
    *report = nullptr;
  if (!session || !report)
    return QUORVEX_INVALID_ARGUMENT;
  try {
    enginescope scope(session);
    capture shown;
    if (!shown.stream())
      return QUORVEX_NO_MEMORY;
    outputsink out = shown.sink();
    checkunits(session->state, out, verbose ? 1 : 0);
    *report = copytext(shown.text());
  } catch (...) {
    return QUORVEX_NO_MEMORY;
  }
  // A null report here means copytext failed to make its copy.
  return *report ? QUORVEX_OK : QUORVEX_NO_MEMORY;
}

}  // extern "C"
