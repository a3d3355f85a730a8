// commands.h: the interactive commands: quit, exit, help, search, "?",
// version, info and set.
#pragma once

#include "algebra/unitvalue.h"
#include "output/sink.h"

struct promptsrecord;

// quit, exit, "?" (only when have is given), search and help, shown on out's
// screen.  Nonzero when the line was one of them and has been carried out.
int helpcommand(const session &sess, outputsink &out, char *line, const unitvalue *have);

// At a terminal (on), help NAME also finds a name that converts through
// plurals and prefixes, and shows the unit it resolves to.
void sethelpthroughlookup(bool on);

// version, info and set: 1 when carried out, -1 when refused with a
// message, 0 when the line is none of them.  What they show goes to out's
// screen; a set command, as run, goes to its log.
int iscommand(session &sess, outputsink &out, char *line, const char *comment,
              promptsrecord *prompts);
