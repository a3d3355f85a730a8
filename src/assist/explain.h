// explain.h: the sentences that tell a person what a typed line was taken
// to mean and what to type instead: a temperature scale or another function
// written like a unit, a conversion written on one line, feet and inches
// written with primes, names in several words or in another letter case,
// names whose usual meaning is another unit, and conversions between
// quantities that a density, gravity, a time or a voltage links.
#pragma once

#include <string>
#include <vector>

#include "algebra/unitvalue.h"
#include "output/session.h"

// Every function returns whole lines without their newline and prints
// nothing.  Hints begin "Hint: ".

// After text failed to evaluate.  wanttext is the text of the unit wanted
// when it is known already (on the command line), else null.
std::vector<std::string> failurehints(const session &sess, const char *text, const char *wanttext);

// The names to offer after unknown, a name that text holds and that no
// table knows: the name made by joining it with the words after it when
// that is a unit (then alone), else its forms in other letter cases, then
// the near names; at most most of them.
std::vector<std::string> namesuggestions(const evalcontext &ctx, const char *text,
                                         const char *unknown, int most);

// After text was read as a unit: "in" between two lengths read as the
// inch, and names whose usual meaning is another unit (Mph, ppt, pc).
std::vector<std::string> readinghints(const session &sess, const char *text);

// For a conversion of have (typed as havetext) to want (wanttext; want is
// null when it names a function): the hints of conversionhint, then rpm
// taken for an angular speed, sums of temperature readings, a name written
// in two words, and the quantity that links two that do not conform.
std::vector<std::string> conversionhints(const session &sess, const char *havetext,
                                         const unitvalue *have, const char *wanttext,
                                         const unitvalue *want);
