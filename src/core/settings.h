// settings.h: the settings record, split by who reads them: the lexer, the
// numeric format, the displays, and the run as a whole.  A session holds
// one; options and the set command change it, and code below the driver
// takes the part it needs.
#pragma once

const int MAXUNITSFILES = 25;

// What the lexer makes of '-' and '*'.
struct lexersettings {
  int minus = 1;      // '-' subtracts (1) or multiplies (0)
  int oldstar = 0;    // '*' binds tighter than '/'
};

// The printf conversion every displayed number goes through.
struct numberformat {
  char *format = nullptr;       // owned: the whole conversion, null until built
                                // or given with -o
  char *formatflags = nullptr;  // owned: the flag characters, never null after
                                // setdefaults
  int formatwidth = 0;     // 0 means none
  int digits = 8;          // the precision written after the '.' of format
  char formattype = 'g';   // the conversion letter
  char savedtype = 0;      // the type in force when exponential output was
                           // last switched on

  int exponential() const { return formattype == 'e' || formattype == 'E'; }
};

// How much the conversion displays print.
struct displaysettings {
  int verbose = 1;    // 0 compact, 1 default, 2 verbose
  int oneline = 0;
  int strict = 0;
  int unitlists = 1;
  int round = 0;
  int showfactor = 0;
  // Printed before every definition display; "" when compact output was
  // chosen at start-up.
  const char *definitionprefix = "        Definition: ";
};

// What the run as a whole does.
struct runsettings {
  int quiet = 0;
  int check = 0;      // 0, 1, or 2 for the verbose check
  int conformable = 0;
  int listunits = 0;
  char *log = nullptr;                         // log file name, or null
  char *file[MAXUNITSFILES + 1] = {};          // -f names, ending with a null slot
  int nfiles = 0;
  char *units = nullptr;                       // unit system name, or null
};

struct settingsrecord {
  lexersettings lexer;
  numberformat number;
  displaysettings display;
  runsettings run;
};

// Gives every setting of s its default; the empty formatflags text is
// allocated.
void setdefaults(settingsrecord &s);

// Derived settings.
inline int isterse(const settingsrecord &s) {
  return s.display.oneline && s.run.quiet && s.display.strict && s.display.verbose == 0;
}
