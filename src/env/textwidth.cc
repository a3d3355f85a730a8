// textwidth.cc: UTF-8 mode, the locale name and the width of texts.
#include "env/textwidth.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/alloc.h"
#include "env/platform.h"

// The name in force until start-up settles the real one, so readers of
// localename never meet a null pointer.
static char fallbacklocale[] = "en_US";

int utf8active = 0;
char *localename = fallbacklocale;

void replacelocalename(char *name) {
  if (localename != fallbacklocale)
    free(localename);
  localename = name;
}

static char *withoutcodeset(const char *name) {
  return dupnstr(name, strcspn(name, "."), "(setlocale)");
}

void setuplocale() {
  utf8active = setuputf8locale();
  const char *current = currentlocalename();
  char *name = current ? withoutcodeset(current) : nullptr;
  // The C library's own locales name no language, so the data files'
  // default language applies; this also covers "C.UTF-8".
  if (!name || !strcmp(name, "C") || !strcmp(name, "POSIX")) {
    free(name);
    name = dupstr("en_US", "(setlocale)");
  }
  replacelocalename(name);
}

void setlocalename(const char *name) {
  replacelocalename(withoutcodeset(name));
}

// Counts the characters in the first len bytes of text under the current
// locale; an invalid or cut-off sequence gives -1.
static int utf8width(const char *text, size_t len) {
  // Plain ASCII, the usual case, needs no conversion.
  size_t ascii = 0;
  while (ascii < len && static_cast<unsigned char>(text[ascii]) < 0x80 && text[ascii])
    ascii++;
  if (ascii == len || !text[ascii])
    return static_cast<int>(ascii);
  mbstate_t state;
  memset(&state, 0, sizeof state);
  int count = 0;
  while (len > 0) {
    wchar_t c;
    size_t used = mbrtowc(&c, text, len, &state);
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2))
      return -1;
    // Unicode ends at U+10FFFF and has no surrogates, whatever the C
    // library's decoder lets through.
    if (static_cast<unsigned long>(c) > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return -1;
    if (used == 0)  // a terminator inside the range ends the text
      break;
    text += used;
    len -= used;
    count++;
  }
  return count;
}

int strwidth(const char *text) {
  size_t len = strlen(text);
  return utf8active ? utf8width(text, len) : static_cast<int>(len);
}

int strnwidth(const char *text, int n) {
  size_t len = n > 0 ? strnlen(text, n) : 0;
  return utf8active ? utf8width(text, len) : static_cast<int>(len);
}
