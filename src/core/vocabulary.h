// vocabulary.h: the words of the interactive prompt that are not unit names:
// the commands and the names of the settings that "set" changes.  The
// command loop, completion and the data-file check read these tables.
#pragma once

#include <cstddef>

// The commands of the prompts.  "?" is typed
// alone and completes to nothing.
extern const char *const commandwords[];
extern const size_t commandwordcount;

// The settings, in the order "set" lists them.
enum settingid {
  SETTING_QUIET,
  SETTING_ONELINE,
  SETTING_STRICT,
  SETTING_TERSE,
  SETTING_COMPACT,
  SETTING_VERBOSE,
  SETTING_UNITLISTS,
  SETTING_ROUND,
  SETTING_SHOWFACTOR,
  SETTING_DIGITS,
  SETTING_EXPONENTIAL,
  SETTING_FORMAT,
  SETTINGCOUNT
};

struct settingword {
  settingid id;
  const char *name;
  int shortest;  // the length of the shortest accepted abbreviation
};

extern const settingword settingwords[SETTINGCOUNT];

// Whether name is one of the commands.
bool iscommandname(const char *name);
