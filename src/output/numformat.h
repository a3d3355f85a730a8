// numformat.h: the numeric output format: building it from its parts,
// checking a user's printf format, and the displayed-rounding test.
#pragma once

#include <cstddef>

#include "core/settings.h"

// Upper limit of significant digits for the e, E, g and G types.
const int MAXDIGITS = 15;

// The largest field width or precision a number format may ask for: more
// prints nothing useful and costs time and memory without bound.
const int MAXFORMATFIELD = 1000;

// The accepted conversion types: "gGeEf", plus F and aA where the C library
// supports them.  Probed once for the process.
const char *validtypes();

// Checks the candidate text in num.format.  0 when acceptable (flags,
// width, digits and type are taken from it); -1 after printing why not, with
// the other parts left as they were.
int parsenumformat(numberformat &num);

// Rebuilds num.format from flags, width, digits and type.
void setnumformat(numberformat &num);

// Sets n significant digits (n >= 1, already limited for e/E/g/G) and
// rebuilds the format.
void setsignificantdigits(numberformat &num, int n);

// The number of significant digits the user sees: digits, plus 1 for e and E.
int significantdigits(const numberformat &num);

// Switches exponential output on (1) or off (0); no change when already so.
void setexponential(numberformat &num, int on);

// 1 when value printed with num's format reads back as exactly target.  When
// notinteger is given it becomes 1 if the printed text has any character
// other than the digits 0-9.
int round_to_displayed(const numberformat &num, double target, double value, int *notinteger);

// Writes value as the printf conversion format prints it, into text of
// the given size, and returns the length printf gives (text is cut short,
// as by snprintf, when it is too small).  The plain "%.Ng" form, the
// default, is written without printf: it is the cost of every number a
// batch prints.
int formatnumber(char *text, size_t size, double value, const char *format);
