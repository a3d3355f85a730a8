// convert.cc: conversions and definitions, displayed by the program's own
// display code into a memory stream and described by a result record.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "api/capture.h"
#include "api/handles.h"
#include "api/results.h"
#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "output/session.h"
#include "expr/functions.h"
#include "expr/grammar.h"
#include "expr/lexer.h"
#include "output/display.h"
#include "output/evaluate.h"
#include "output/funcdisplay.h"
#include "output/unitlist.h"

namespace {

std::string reduced(const session &sess, const unitvalue *u) {
  return buildunitstr(u, sess.settings.number.format);
}

// The number of elements of a unit list as the conversion walks them.
size_t elementcount(const session &sess, const std::string &list) {
  std::string text = list;
  // With rounding on, one trailing ';' does not begin another element: "ft;in;" counts as 2, but
  // as 3 with rounding off.
  if (sess.settings.display.round && !text.empty() && text.back() == ';')
    text.pop_back();
  size_t n = 1;
  for (char c : text)
    n += c == ';';
  return n;
}

// Have through the inverse of fn: the status, with the value shown.
void functionconversion(const session &sess, resultstore *r, outputsink &out, std::string &have,
                        unitvalue *haveunit, funcentry *fn) {
  r->kind = QUORVEX_KIND_FUNCTION;
  unitvalue given;
  // Evaluation leaves its result in the argument, so it works on a copy. The original is still
  // needed for the error text and for the display at the end.
  copyunitvalue(&given, haveunit);
  unitvalue *arg = &given;
  int err = evaluatefunction(sessioncontext(sess), 1, &arg, fn, 1, 0);
  if (!err)
    err = normalizeunit(sessioncontext(sess), &given);
  if (!err) {
    r->factor = given.factor;
    r->reciprocal = 1 / given.factor;
  } else {
    r->status = err == ERR_ARGDIMENSION ? QUORVEX_NOT_CONFORMABLE : statusof(err);
    r->messagetext = errormessages[err];
    r->havetext = reduced(sess, haveunit);
    // For a wrong dimension the result also names the units that were expected: a table's y units,
    // or those of the inverse's first parameter when it has any.
    if (err == ERR_ARGDIMENSION) {
      const char *units = fn->istable() ? fn->tableunits
                          : fn->inverse.units.empty() ? nullptr : fn->inverse.units[0];
      unitvalue u;
      // An empty units text is parsed as "1". If the units cannot be parsed or reduced, the want
      // text is simply left unset.
      if (units &&
          !parseexpression(sessioncontext(sess), &u, *units ? units : "1", nullptr, nullptr) &&
          !normalizeunit(sessioncontext(sess), &u))
        r->wanttext = reduced(sess, &u);
      releaseunit(&u);
    }
  }
  releaseunit(&given);
  // Runs after a failure too, so the captured lines contain whatever the display says about the
  // error.
  convertbyfunction(sess, out, have.c_str(), haveunit, fn);
}

void unitlistconversion(const session &sess, resultstore *r, outputsink &out, std::string &have,
                        unitvalue *haveunit, std::string &want) {
  r->kind = QUORVEX_KIND_UNIT_LIST;
  outputsink screen = out.screenonly();
  if (validateunitlist(sess, screen, &want[0], -1)) {
    // An unknown name left in the context tells a misspelt unit from a list that is wrong in some
    // other way.
    r->status = sess.context->unknownname ? QUORVEX_UNKNOWN_UNIT : QUORVEX_EVALUATION_ERROR;
    r->error_in_want = 1;
    if (sess.context->unknownname) {
      r->unknowntext = sess.context->unknownname;
      r->messagetext = errormessages[ERR_UNKNOWNNAME];
    } else {
      r->messagetext = "invalid unit list";
    }
    return;
  }
  // The count and the first element are taken now because convertunitlist receives the text as a
  // writable buffer.
  size_t count = elementcount(sess, want);
  std::string first = want.substr(0, want.find(';'));
  if (convertunitlist(sess, out, &have[0], haveunit, &want[0], &r->valuelist)) {
    r->havetext = reduced(sess, haveunit);
    unitvalue u;
    // The failed conversion does not say why, so the first element is evaluated again. If it
    // reduces but does not conform to the quantity, that is the cause; anything else is reported
    // as an evaluation error.
    if (!parseexpression(sessioncontext(sess), &u, first.c_str(), nullptr, nullptr) &&
        !normalizeunit(sessioncontext(sess), &u) && !conformable(sess.context->db, &u, haveunit)) {
      r->status = QUORVEX_NOT_CONFORMABLE;
      r->messagetext = "conformability error";
      r->wanttext = reduced(sess, &u);
    } else {
      r->status = QUORVEX_EVALUATION_ERROR;
      r->messagetext = "the quantity cannot be shown in the unit list";
    }
    releaseunit(&u);
    // Values stored before the failure must not appear in a failed result.
    r->valuelist.clear();
    return;
  }
  // Pads with zeros up to the number of elements and never shortens: three elements with one
  // stored value give two trailing zeros.
  r->valuelist.resize(count > r->valuelist.size() ? count : r->valuelist.size(), 0.0);
  r->factor = haveunit->factor;
  r->reciprocal = 1 / haveunit->factor;
}

void unitconversion(const session &sess, resultstore *r, outputsink &out, const std::string &have,
                    const unitvalue *haveunit, const std::string &want, const unitvalue *wantunit) {
  if (printconversion(sess.context->db, sess.settings.display, sess.settings.number, out,
                      have.c_str(), haveunit, want.c_str(), wantunit)) {
    r->status = QUORVEX_NOT_CONFORMABLE;
    r->messagetext = "conformability error";
    r->havetext = reduced(sess, haveunit);
    r->wanttext = reduced(sess, wantunit);
    return;
  }
  double h = haveunit->factor;
  // The display succeeded although the units do not conform, so it was a reciprocal conversion.
  // With factors 4 and 2, a direct conversion gives 2 and 0.5, but a reciprocal one gives 0.125
  // and 8.
  if (!conformable(sess.context->db, haveunit, wantunit)) {
    r->is_reciprocal = 1;
    h = 1 / h;
  }
  r->factor = h / wantunit->factor;
  r->reciprocal = wantunit->factor / h;
}

// The whole of quorvex_convert, in the session's context.
void convert(const session &sess, const char *havearg, const char *wantarg, resultstore *r) {
  capture shown;
  outputsink out = shown.sink();
  sess.context->notes = out.screen;
  std::string have;
  std::string want;
  if (!preparetext(havearg, &have) || !preparetext(wantarg, &want)) {
    out.printf("Error: %s on input\n", "invalid/nonprinting UTF-8");
    r->status = QUORVEX_INVALID_ARGUMENT;
    r->messagetext = "invalid/nonprinting UTF-8";
    r->linestext = shown.text();
    return;
  }
  // Returns before anything is displayed, so this failure carries a message but no lines.
  if (have.empty()) {
    r->status = QUORVEX_INVALID_ARGUMENT;
    r->messagetext = "nothing to convert";
    return;
  }
  bool inverse = have[0] == '~';
  std::string fnname = have;
  if (inverse) {
    fnname = have.substr(1);
    // Spaces after the '~' are dropped, so "~ f" looks up "f". A '~' with nothing but spaces after
    // it leaves an empty name.
    fnname.erase(0, fnname.find_first_not_of(' '));
  }
  // A function name is tried before unit lists and expressions. The want text is then ignored, and
  // "_" keeps its value.
  if (funcentry *fn = findfunction(sess.context->db, fnname)) {
    r->kind = QUORVEX_KIND_FUNCTION_DEFINITION;
    describefunction(sess, out, fn, inverse);
    r->linestext = shown.text();
    return;
  }
  if (unitlistentry *list = findunitlist(sess.context->db, have)) {
    r->kind = QUORVEX_KIND_UNIT_LIST_DEFINITION;
    describeunitlist(sess.settings.display, out, list);
    r->linestext = shown.text();
    return;
  }
  outputsink screen = out.screenonly();
  unitvalue haveunit;
  resetunit(&haveunit);
  if (evaluateinput(sess, screen, &haveunit, have.c_str(), -1)) {
    releaseunit(&haveunit);
    describefailure(sess, r, have.c_str(), false);
    r->linestext = shown.text();
    return;
  }
  unitvalue wantunit;
  resetunit(&wantunit);
  // Stays true for conversions that fail after evaluation: units that do not conform still store
  // the have value in "_". A want text that cannot be used leaves "_" alone.
  bool displayed = true;
  funcentry *wantfn = nullptr;
  // The order of these branches decides how want is read: a function name wins over a unit list,
  // and a list over an ordinary expression.
  if (want.empty()) {
    r->kind = QUORVEX_KIND_DEFINITION;
    r->factor = haveunit.factor;
    r->reciprocal = 1 / haveunit.factor;
    r->havetext = reduced(sess, &haveunit);
    showdefinition(*sess.context, sess.settings.display, sess.settings.number, out, have.c_str(),
                   &haveunit);
  } else if (replacealias(sess, screen, want)) {
    r->status = QUORVEX_EVALUATION_ERROR;
    r->error_in_want = 1;
    r->messagetext = "Unit list definition contains errors.";
    displayed = false;
  } else if ((wantfn = findfunction(sess.context->db, want)) != nullptr) {
    functionconversion(sess, r, out, have, &haveunit, wantfn);
  } else if (sess.settings.display.unitlists && strchr(want.c_str(), ';')) {
    unitlistconversion(sess, r, out, have, &haveunit, want);
    displayed = !r->error_in_want;  // a refused list is asked for again at the prompt
  } else if (evaluateinput(sess, screen, &wantunit, want.c_str(), -1)) {
    describefailure(sess, r, want.c_str(), true);
    displayed = false;
  } else {
    unitconversion(sess, r, out, have, &haveunit, want, &wantunit);
  }
  // As at the prompts, a value that reached a display becomes "_".
  if (displayed) {
    copyunitvalue(&sess.context->last, &haveunit);
    sess.context->lastset = 1;
  }
  releaseunit(&wantunit);
  releaseunit(&haveunit);
  // Must come after the last display call, because text returns only what has been written so far.
  r->linestext = shown.text();
}

}  // namespace

extern "C" {

// When result is given, the caller owns the record stored there, for failures too, and releases it
// with quorvex_result_free. With a null result only the status comes back.
quorvex_status quorvex_convert(quorvex_session *session, const char *have, const char *want,
                               quorvex_result **result) {
  // Cleared first, so the caller finds null if the record itself cannot be allocated.
  if (result)
    *result = nullptr;
  resultstore *r = new (std::nothrow) resultstore;
  if (!r)
    return QUORVEX_NO_MEMORY;
  if (!session || !have) {
    r->status = QUORVEX_INVALID_ARGUMENT;
    r->messagetext = "a session and a have text are required";
  } else {
    // No exception may cross into a C caller. Whatever is thrown is reported as QUORVEX_NO_MEMORY,
    // not only a failed allocation.
    try {
      // The scope lasts for the whole conversion and ends with the try block, also when an
      // exception leaves it.
      enginescope scope(session);
      convert(session->state, have, want, r);
    } catch (...) {
      r->status = QUORVEX_NO_MEMORY;
    }
  }
  // Comes after the last change to the record, and on every path, so failed results are published
  // as well.
  r->publish();
  // Copied out because the record may be deleted before the function returns.
  quorvex_status status = r->status;
  if (result)
    *result = r;
  else
    delete r;
  return status;
}

quorvex_status quorvex_definition(quorvex_session *session, const char *have,
                                  quorvex_result **result) {
  // An empty want text is what selects the definition branch in convert.
  return quorvex_convert(session, have, "", result);
}

void quorvex_result_free(quorvex_result *result) {
  // The record was allocated as a resultstore and must be deleted as one. A null result is
  // accepted, as deleting null does nothing.
  delete static_cast<resultstore *>(result);
}

}  // extern "C"
