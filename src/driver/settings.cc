// settings.cc: the settings record and its defaults.
#include "driver/settings.h"

#include "common/alloc.h"

settingsrecord settings;

void setdefaults() {
  settings = settingsrecord{};
  settings.formatflags = dupstr("", "(main)");
  settings.digits = 8;
  settings.formattype = 'g';
  settings.format = nullptr;
  settings.verbose = 1;
  settings.unitlists = 1;
  settings.minus = 1;
}
