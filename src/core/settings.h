// settings.h: the process-wide settings record that options, the set command
// and nearly every display read.
#pragma once

const int MAXUNITSFILES = 25;

struct settingsrecord {
  int quiet;
  int oneline;
  int strict;
  int verbose;        // 0 compact, 1 default, 2 verbose
  int unitlists;
  int round;
  int showfactor;
  int digits;         // the precision written after the '.' of format
  char formattype;    // conversion letter of the numeric format
  char *formatflags;  // owned, never null after setdefaults
  int formatwidth;    // 0 means none
  char *format;       // owned printf conversion, null until built
  int minus;          // '-' subtracts (1) or multiplies (0)
  int oldstar;        // '*' binds tighter than '/'
  int check;          // 0, 1, or 2 for the verbose check
  int conformable;
  int listunits;
  char *log;                           // log file name, or null
  char *file[MAXUNITSFILES + 1];       // -f names, ending with a null slot
  int nfiles;
  char *units;                         // unit system name, or null
};

extern settingsrecord settings;

// Gives every setting its default; the empty formatflags text is allocated.
void setdefaults();

// Derived settings.
inline int isexponential() {
  return settings.formattype == 'e' || settings.formattype == 'E';
}
inline int isterse() {
  return settings.oneline && settings.quiet && settings.strict &&
         settings.verbose == 0;
}
