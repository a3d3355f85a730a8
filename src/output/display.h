// display.h: the conversion display, the conformability error and the
// definition display.
#pragma once

#include "algebra/unitvalue.h"
#include "core/settings.h"
#include "output/sink.h"

struct database;
struct evalcontext;

// Characters that make a unit text begin with a number.
extern const char *const numberchars;

// 1 when text begins with one of numberchars.
int beginswithnumber(const char *text);

// The reduced form of u (as buildunitstr writes it), without a newline.
void printunitvalue(const numberformat &num, outputsink &out, const unitvalue *u);

// number followed by unittext, as a verbose conversion writes them.
void printfactorunit(const displaysettings &disp, const numberformat &num, outputsink &out,
                     double number, const char *unittext);

// The factor and its reciprocal, a reciprocal conversion, or the
// conformability error (then -1).
int printconversion(const database &db, const displaysettings &disp, const numberformat &num,
                    outputsink &out, const char *havetext, const unitvalue *have,
                    const char *wanttext, const unitvalue *want);

// The conformability error, in the layout of verbose (0 to 2).
void printnonconformable(const numberformat &num, outputsink &out, int verbose,
                         const char *havetext, const unitvalue *have, const char *wanttext,
                         const unitvalue *want);

// The definition chain of havetext and the reduced form of have.
void showdefinition(const evalcontext &ctx, const displaysettings &disp, const numberformat &num,
                    outputsink &out, const char *havetext, const unitvalue *have);
