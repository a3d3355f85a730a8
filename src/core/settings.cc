// settings.cc: the settings record and its defaults.
#include "core/settings.h"

#include <cstdlib>

#include "common/alloc.h"

settingsrecord settings;

void setdefaults() {
  // Start-up calls this once on an empty record; a later call (as the tests
  // make) releases what the earlier settings owned.
  free(settings.formatflags);
  free(settings.format);
  for (int i = 0; i < settings.nfiles; i++)
    free(settings.file[i]);
  settings = settingsrecord{};
  settings.formatflags = dupstr("", "(main)");
  settings.digits = 8;
  settings.formattype = 'g';
  settings.format = nullptr;
  settings.verbose = 1;
  settings.unitlists = 1;
  settings.minus = 1;
}
