// hints.h: one-line hints for the usual traps of a conversion: a fraction
// read as a reciprocal, a temperature difference taken for a reading and a
// length written as a product.
#pragma once

#include <string>
#include <string_view>

#include "algebra/unitvalue.h"
#include "output/session.h"

// Each hint is "" or one line that begins "Hint: ", without a newline.  The
// texts are the typed "You have" and "You want" texts after the usual
// clean-up, and have and want their normalized values.  They print nothing.

// For a number, '/', a number and a product of names ("1/2 cup"), which
// reads as 1/(2 cup), when only its reciprocal conforms to want: says how
// to write the fraction of the unit.
std::string reciprocalhint(const database &db, const char *havetext, const unitvalue *have,
                           const unitvalue *want);

// For a number and one unit name ("75 degF") converted to a unit, both in
// kelvin: names the functions that convert a temperature reading, found as
// "temp" and the name without "deg" (degF: tempF, K: tempK).
std::string temperaturehint(const database &db, const char *havetext, const unitvalue *have,
                            const char *wanttext, const unitvalue *want);

// For two or more pairs of a number and a unit name ("5 ft 10 in") whose
// product does not conform to want while each unit does: suggests the sum.
std::string sumhint(const session &sess, const char *havetext, const unitvalue *have,
                    const unitvalue *want);

// The normalized value of text, parsed without a message; false (and u
// released) when it does not parse or reduce.
bool evaluatequietly(const session &sess, std::string_view text, unitvalue *u);

// The first of the three hints that applies, or "".
std::string conversionhint(const session &sess, const char *havetext, const unitvalue *have,
                           const char *wanttext, const unitvalue *want);
