// commands.cc: the interactive commands.
#include "driver/commands.h"

#include <cstdlib>
#include <cstring>

#include "driver/session.h"

int helpcommand(char *line, const unitvalue *) {
  if (!strcmp(line, "quit") || !strcmp(line, "exit"))
    exit(0);
  return 0;
}

int iscommand(char *, const char *, promptsrecord *) {
  return 0;
}
