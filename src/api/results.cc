// results.cc: the result and list records, and the classification of the
// engine's errors into statuses.
#include "api/results.h"

#include <cmath>
#include <cstring>

#include "api/capture.h"

#include "algebra/reduce.h"
#include "common/alloc.h"
#include "output/session.h"
#include "env/textwidth.h"
#include "expr/grammar.h"
#include "expr/lexer.h"
#include "assist/suggest.h"

// The base initializer zeroes the public fields first. The body then sets those whose unset value
// is not zero: NAN for no factor, -1 for no error position.
resultstore::resultstore() : quorvex_result() {
  status = QUORVEX_OK;
  kind = QUORVEX_KIND_CONVERSION;
  factor = NAN;
  reciprocal = NAN;
  error_offset = -1;
  publish();
}

// Points the public C fields at the record's own strings and vectors, copying nothing. Call it
// again after changing any of them, or the pointers may dangle. Empty texts appear as "", but an
// empty value list appears as null.
void resultstore::publish() {
  lines = linestext.c_str();
  lines_length = linestext.size();
  message = messagetext.c_str();
  unknown_name = unknowntext.c_str();
  // With two suggestions n is 2: slots 0 and 1 are filled and slot 2 is null. Beyond three, the
  // rest are left out.
  size_t n = suggestiontexts.size() < 3 ? suggestiontexts.size() : 3;
  for (size_t i = 0; i < 3; i++)
    suggestions[i] = i < n ? suggestiontexts[i].c_str() : nullptr;
  suggestion_count = n;
  have_reduced = havetext.c_str();
  want_reduced = wanttext.c_str();
  values = valuelist.empty() ? nullptr : valuelist.data();
  value_count = valuelist.size();
}

liststore::liststore() : quorvex_list() {
  status = QUORVEX_OK;
  publish();
}

// The pointer arrays are rebuilt from scratch, so repeated calls do not add duplicates. The one
// count, taken from the names, serves both arrays, so each name needs a definition text at the
// same index.
void liststore::publish() {
  namepointers.clear();
  definitionpointers.clear();
  for (const std::string &n : nametexts)
    namepointers.push_back(n.c_str());
  for (const std::string &d : definitiontexts)
    definitionpointers.push_back(d.c_str());
  count = nametexts.size();
  names = namepointers.empty() ? nullptr : namepointers.data();
  definitions = definitionpointers.empty() ? nullptr : definitionpointers.data();
  lines = linestext.c_str();
  lines_length = linestext.size();
  message = messagetext.c_str();
}

quorvex_status statusof(int err) {
  switch (err) {
    case ERR_NONE:
      return QUORVEX_OK;
    case ERR_UNKNOWNNAME:
    case ERR_UNKNOWNFUNCTION:
      return QUORVEX_UNKNOWN_UNIT;
    case ERR_SYNTAX:
    case ERR_MALFORMEDNUMBER:
    case ERR_DIGITSUFFIX:
    case ERR_EXTRAARGUMENTS:
    case ERR_MISSINGARGUMENTS:
    case ERR_STRAYARGUMENTS:
      return QUORVEX_PARSE_ERROR;
    case ERR_OUTSIDEDOMAIN:
      return QUORVEX_DOMAIN_ERROR;
    case ERR_NOMEMORY:
      return QUORVEX_NO_MEMORY;
    // ERR_ARGDIMENSION lands here as well; the converter's applyone turns it into
    // QUORVEX_NOT_CONFORMABLE before asking.
    default:
      return QUORVEX_EVALUATION_ERROR;
  }
}

// Parses and reduces text again to learn which error it gives, as callers know only that
// evaluation failed.
void describefailure(const session &sess, resultstore *r, const char *text, bool inwant) {
  r->error_in_want = inwant;
  if (sess.settings.display.unitlists && strchr(text, ';')) {
    r->status = QUORVEX_EVALUATION_ERROR;
    r->messagetext = "Unit list not allowed";
    return;
  }
  unitvalue u;
  const char *message = nullptr;
  int position = -1;
  FILE *notes = sess.context->notes;
  sess.context->notes = capture::discard();  // the display has noted what the lexer skips
  int err = parseexpression(sessioncontext(sess), &u, text, &message, &position);
  sess.context->notes = notes;
  if (err) {
    // Set for parse errors only, with 0 when the parser gives no position. A failure in
    // normalizeunit leaves the constructor's -1.
    r->error_offset = position < 0 ? 0 : position;
  } else {
    err = normalizeunit(sessioncontext(sess), &u);
    message = err ? errormessages[err] : nullptr;
  }
  releaseunit(&u);
  r->status = statusof(err);
  r->messagetext = message ? message : errormessages[err];
  if (err == ERR_UNKNOWNNAME && sess.context->unknownname) {
    r->unknowntext = sess.context->unknownname;
    r->suggestiontexts = suggestnames(*sess.context, sess.context->unknownname, 3);
  }
}

bool preparetext(const char *text, std::string *prepared) {
  std::string t = text ? text : "";
  for (char &c : t)
    if ((c >= 0 && c <= 31) || c == 127)
      c = ' ';
  // On failure, prepared is left untouched. A null text counts as empty and succeeds, so callers
  // that need content must test for that.
  if (strwidth(t.c_str()) < 0)
    return false;
  normalizeoperators(&t[0]);
  // The edit in place may shorten the C string without changing the size of t, so the size is cut
  // back to the terminator.
  t.resize(strlen(t.c_str()));
  trimspaces(&t[0]);
  t.resize(strlen(t.c_str()));
  *prepared = t;
  return true;
}
