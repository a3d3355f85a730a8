// vocabulary.cc: the tables of command words and setting names.
#include "core/vocabulary.h"

#include <cstring>

// Holds the fixed words of the prompt in two constant tables, and tells by exact match whether a
// name is a command.
const char *const commandwords[] = {"quit", "exit", "help", "search", "set", "info", "version", "?"};
const size_t commandwordcount = sizeof commandwords / sizeof *commandwords;

// Rows follow the order of settingid. Only "strict" and "showfactor" share a first letter, so
// these need two letters, "st" and "sh".
const settingword settingwords[SETTINGCOUNT] = {
    {SETTING_QUIET, "quiet", 1},
    {SETTING_ONELINE, "oneline", 1},
    {SETTING_STRICT, "strict", 2},
    {SETTING_TERSE, "terse", 1},
    {SETTING_COMPACT, "compact", 1},
    {SETTING_VERBOSE, "verbose", 1},
    {SETTING_UNITLISTS, "unitlists", 1},
    {SETTING_ROUND, "round", 1},
    {SETTING_SHOWFACTOR, "showfactor", 2},
    {SETTING_DIGITS, "digits", 1},
    {SETTING_EXPONENTIAL, "exponential", 1},
    {SETTING_FORMAT, "format", 1},
};

// The first letters are compared before strcmp to skip most words cheaply.
bool iscommandname(const char *name) {
  for (size_t i = 0; i < commandwordcount; i++)
    if (name[0] == commandwords[i][0] && !strcmp(name, commandwords[i]))
      return true;
  return false;
}
