// converter.cc: converters compiled once from a have and a want text and
// applied to numbers without parsing again.  A linear converter is a
// factor and needs no context; one through a nonlinear unit or table
// evaluates it in the engine, in a context of its own for each call.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "api/handles.h"
#include "api/results.h"
#include "algebra/lookup.h"
#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "api/capture.h"
#include "expr/functions.h"
#include "expr/grammar.h"
#include "output/evaluate.h"

struct quorvex_converter {
  bool linear = true;
  bool reciprocal = false;  // x maps to factor / x
  double factor = 1;
  funcentry *havefn = nullptr;   // x times have is the argument of havefn (forward)
  int haveinverse = 0;           // "~name": the inverse of havefn instead
  unitvalue have;                // x times this value, or the unit of havefn's argument
  funcentry *wantfn = nullptr;   // the value goes through wantfn's inverse
  unitvalue want;                // the value is divided by this one: want, or the
                                 // unit of wantfn's argument
  lexersettings lexer;
  const quorvex_database *database = nullptr;
  // The names of have and want: the converter may outlive its session,
  // whose context holds the names typed.
  internpool names;
};

namespace {

// Points the names of u at the converter's own copies.
void keepnames(quorvex_converter *c, unitvalue *u) {
  for (unitname *product : {u->numerator, u->denominator})
    for (int i = 0; product[i]; i++)
      if (product[i] != NULLNAME)
        product[i] = intern(c->names, product[i]);
}

// Reads one side: a function name, or an expression into value.  0, or
// the failure described in r.
int compileside(const session &sess, const std::string &text, bool inwant, funcentry **fn,
                int *inverse, unitvalue *value, resultstore *r) {
  std::string name = text;
  *inverse = 0;
  if (!inwant && !text.empty() && text[0] == '~') {
    *inverse = 1;
    name = text.substr(1);
    name.erase(0, name.find_first_not_of(' '));
  }
  if ((*fn = findfunction(sess.context->db, name)) != nullptr) {
    // A number stands for the function's argument in the units its
    // definition gives it (a plain number when it gives none).
    const functype &type = *inverse ? (*fn)->inverse : (*fn)->forward;
    const char *units = (*fn)->istable() || type.units.empty() ? nullptr : type.units[0];
    resetunit(value);
    if (units && *units &&
        (parseexpression(sessioncontext(sess), value, units, nullptr, nullptr) ||
         normalizeunit(sessioncontext(sess), value)))
      resetunit(value);
    return 0;
  }
  capture shown;
  outputsink screen = shown.sink();
  if (evaluateinput(sess, screen, value, text.c_str(), -1)) {
    describefailure(sess, r, text.c_str(), inwant);
    r->linestext = shown.text();
    return 1;
  }
  return 0;
}

// The value of x through a linear converter, which needs no context.
double applylinear(const quorvex_converter *c, double x) {
  return c->reciprocal ? c->factor / x : x * c->factor;
}

// The value of x through a function converter, in the given context.
quorvex_status applyone(evalcontext &ctx, const quorvex_converter *c, double x, double *out) {
  ctx.lex = c->lexer;
  unitvalue u;
  int err = 0;
  if (c->havefn) {
    copyunitvalue(&u, &c->have);
    u.factor *= x;
    unitvalue *arg = &u;
    err = evaluatefunction(ctx, 1, &arg, c->havefn, c->haveinverse, 0);
    if (!err)
      err = normalizeunit(ctx, &u);
  } else {
    copyunitvalue(&u, &c->have);
    u.factor *= x;
  }
  double result = NAN;
  if (!err && c->wantfn) {
    unitvalue *arg = &u;
    err = evaluatefunction(ctx, 1, &arg, c->wantfn, 1, 0);
    if (!err)
      err = normalizeunit(ctx, &u);
  }
  if (!err) {
    if (conformable(ctx.db, &u, &c->want))
      result = u.factor / c->want.factor;
    else
      err = ERR_ARGDIMENSION;
  }
  releaseunit(&u);
  *out = err ? NAN : result;
  return err == ERR_ARGDIMENSION ? QUORVEX_NOT_CONFORMABLE : statusof(err);
}

}  // namespace

extern "C" {

quorvex_status quorvex_converter_new(quorvex_session *session, const char *have, const char *want,
                                     quorvex_converter **converter, quorvex_result **result) {
  if (converter)
    *converter = nullptr;
  if (result)
    *result = nullptr;
  resultstore *r = new (std::nothrow) resultstore;
  quorvex_converter *c = new (std::nothrow) quorvex_converter;
  if (!r || !c) {
    delete r;
    delete c;
    return QUORVEX_NO_MEMORY;
  }
  if (!session || !have || !want || !converter) {
    r->status = QUORVEX_INVALID_ARGUMENT;
    r->messagetext = "a session, a have and a want text and a place for the converter are required";
  } else {
    try {
      enginescope scope(session);
      const ::session &sess = session->state;
      c->lexer = sess.settings.lexer;
      c->database = session->database;
      resetunit(&c->have);
      resetunit(&c->want);
      std::string havetext, wanttext;
      int wantinverse;
      if (!preparetext(have, &havetext) || !preparetext(want, &wanttext) || havetext.empty() ||
          wanttext.empty()) {
        r->status = QUORVEX_INVALID_ARGUMENT;
        r->messagetext = "a have and a want text are required, in UTF-8";
      } else if (!compileside(sess, havetext, false, &c->havefn, &c->haveinverse, &c->have, r) &&
                 !compileside(sess, wanttext, true, &c->wantfn, &wantinverse, &c->want, r)) {
        r->kind = c->havefn || c->wantfn ? QUORVEX_KIND_FUNCTION : QUORVEX_KIND_CONVERSION;
        if (c->havefn || c->wantfn) {
          c->linear = false;
        } else if (conformable(sess.context->db, &c->have, &c->want)) {
          c->factor = c->have.factor / c->want.factor;
        } else {
          unitvalue flipped;
          memcpy(flipped.numerator, c->have.denominator, sizeof flipped.numerator);
          memcpy(flipped.denominator, c->have.numerator, sizeof flipped.denominator);
          if (!sess.settings.display.strict && conformable(sess.context->db, &flipped, &c->want)) {
            c->reciprocal = true;
            c->factor = 1 / (c->have.factor * c->want.factor);
            r->is_reciprocal = 1;
          } else {
            r->status = QUORVEX_NOT_CONFORMABLE;
            r->messagetext = "conformability error";
            r->havetext = buildunitstr(&c->have, sess.settings.number.format);
            r->wanttext = buildunitstr(&c->want, sess.settings.number.format);
          }
        }
        keepnames(c, &c->have);
        keepnames(c, &c->want);
        if (r->status == QUORVEX_OK && c->linear) {
          r->factor = c->reciprocal ? c->factor : c->factor;
          r->reciprocal = 1 / c->factor;
        }
      }
    } catch (...) {
      r->status = QUORVEX_NO_MEMORY;
    }
  }
  r->publish();
  quorvex_status status = r->status;
  if (status == QUORVEX_OK && converter)
    *converter = c;
  else
    delete c;
  if (result)
    *result = r;
  else
    delete r;
  return status;
}

quorvex_status quorvex_converter_apply(const quorvex_converter *converter, double x, double *out) {
  if (!converter || !out) {
    if (out)
      *out = NAN;
    return QUORVEX_INVALID_ARGUMENT;
  }
  if (converter->linear) {
    *out = applylinear(converter, x);
    return QUORVEX_OK;
  }
  try {
    enginescope scope(nullptr, converter->database);
    return applyone(scope.context(), converter, x, out);
  } catch (...) {
    *out = NAN;
    return QUORVEX_NO_MEMORY;
  }
}

quorvex_status quorvex_converter_apply_array(const quorvex_converter *converter, const double *in,
                                             double *out, size_t count) {
  if (count == 0)
    return converter ? QUORVEX_OK : QUORVEX_INVALID_ARGUMENT;
  if (!converter || !in || !out)
    return QUORVEX_INVALID_ARGUMENT;
  quorvex_status first = QUORVEX_OK;
  if (converter->linear) {
    for (size_t i = 0; i < count; i++)
      out[i] = applylinear(converter, in[i]);
    return QUORVEX_OK;
  }
  try {
    enginescope scope(nullptr, converter->database);
    for (size_t i = 0; i < count; i++) {
      quorvex_status s = applyone(scope.context(), converter, in[i], &out[i]);
      if (s != QUORVEX_OK && first == QUORVEX_OK)
        first = s;
    }
  } catch (...) {
    return QUORVEX_NO_MEMORY;
  }
  return first;
}

double quorvex_converter_factor(const quorvex_converter *converter, int *is_linear) {
  if (is_linear)
    *is_linear = converter && converter->linear && !converter->reciprocal;
  if (!converter)
    return NAN;
  return converter->linear ? converter->factor : 1;
}

void quorvex_converter_free(quorvex_converter *converter) {
  delete converter;
}

}  // extern "C"
