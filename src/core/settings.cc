// settings.cc: the settings record and its defaults.
#include "core/settings.h"

#include <cstdlib>

#include "common/alloc.h"

void setdefaults(settingsrecord &settings) {
  // Start-up calls this once on an empty record; a later call (as the tests
  // make) releases what the earlier settings owned.
  free(settings.number.format);
  free(settings.number.formatflags);
  for (int i = 0; i < settings.run.nfiles; i++)
    free(settings.run.file[i]);
  settings = settingsrecord{};
  settings.number.formatflags = dupstr("", "(main)");
}
