// numformat.cc: builds the numeric output format, checks formats typed by
// the user against what the C library can print, and tests displayed rounding.
#include "output/numformat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"
#include "core/settings.h"

// What the C library really performs besides the standard conversions.
struct libraryformats {
  char types[9] = "gGeEf";  // room for "gGeEf", "F", "aA" and the terminator
  int grouping = 0;         // the digit-grouping flag groups
};

// Asks the C library which optional conversions it really performs: %F,
// %a, and the digit-grouping flag (which a library may accept but ignore,
// as glibc does in the C locale).
static libraryformats probelibrary() {
  libraryformats found;
  char text[64];
  int len = snprintf(text, sizeof text, "%.1F", 1.2);
  if (len == 3 && text[0] == '1' && text[2] == '2')
    strcat(found.types, "F");
  snprintf(text, sizeof text, "%.0a", 2.0);
  if (!strcmp(text, "0x1p+1"))
    strcat(found.types, "aA");
  len = snprintf(text, sizeof text, "%'.0f", 1234.0);
  found.grouping = len >= 3 && text[0] == '1' && text[2] == '2';
  return found;
}

// Process-wide, because what the C library can print is a fact of the
// process: probed once, on first use, and read-only afterwards (the
// initialisation of a function-local static is thread-safe).
static const libraryformats &library() {
  static const libraryformats found = probelibrary();
  return found;
}

const char *validtypes() {
  return library().types;
}

static int isasciiletterordigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

static int isdecimaldigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a decimal number at *text and moves past it; a run of digits too
// long for an int gives INT_MAX rather than wrapping.
static int readdecimal(const char **text) {
  int value = 0;
  for (; isdecimaldigit(**text); ++*text) {
    int digit = **text - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
  }
  return value;
}

int parsenumformat(numberformat &num) {
  const char *types = library().types;
  int groupingsupported = library().grouping;
  const char *text = num.format;
  int errors = 0;

  if (text[0] != '%') {
    fprintf(stderr, "%s: number format specification must start with '%%'\n",
            progname);
    errors++;
  } else if (strrchr(text, '%') != text) {
    fprintf(stderr,
            "%s: only one '%%' allowed in number format specification\n",
            progname);
    errors++;
  }

  const char *dot = strchr(text, '.');
  if (dot && strrchr(text, '.') != dot) {
    fprintf(stderr,
            "%s: only one '.' allowed in number format specification\n",
            progname);
    errors++;
  }

  // The flags follow the first character, whatever that character is.
  const char *flags = text[0] ? text + 1 : text;
  size_t nflags = strspn(flags, "+-# 0'");
  for (size_t i = 0; i < nflags; i++) {
    if (flags[i] == '\'' && !groupingsupported) {
      fprintf(stderr, "%s: digit-grouping flag (') not supported\n", progname);
      errors++;
    }
  }

  const char *modifier = strstr(text, "hh");
  if (!modifier)
    modifier = strstr(text, "ll");
  if (modifier) {
    fprintf(stderr, "%s: type length modifier (%.2s) not supported\n",
            progname, modifier);
    errors++;
  } else if ((modifier = strpbrk(text, "hjLltz")) != nullptr) {
    fprintf(stderr, "%s: type length modifier (%c) not supported\n", progname,
            *modifier);
    errors++;
  }

  const char *rest = flags + nflags;
  for (const char *p = rest; *p; p++) {
    if (!isasciiletterordigit(*p) && *p != '.') {
      fprintf(stderr, "%s: invalid character (%c) in width, precision, or type\n",
              progname, *p);
      errors++;
      break;
    }
  }

  int width = 0;
  int precision = 6;  // what printf uses when no precision is written
  char type = 0;
  if (!errors) {
    const char *p = rest;
    width = readdecimal(&p);
    if (*p == '.') {
      p++;
      precision = readdecimal(&p);  // a bare '.' means 0, as in printf
    }
    type = *p;
    if (!type) {
      fprintf(stderr, "%s: missing format type\n", progname);
      errors++;
    } else if (strchr(types, type)) {
      if (p[1]) {
        fprintf(stderr, "%s: invalid character(s) (%s) after format type\n",
                progname, p + 1);
        errors++;
      }
    } else {
      fprintf(stderr, "%s: invalid format type (%c)--valid types are [%s]\n",
              progname, type, types);
      errors++;
    }
    if (width > MAXFORMATFIELD || precision > MAXFORMATFIELD) {
      fprintf(stderr, "%s: width and precision may not exceed %d\n", progname, MAXFORMATFIELD);
      errors++;
    }
    // printf treats a zero precision of %g as one significant digit.
    if (precision == 0 && (type == 'g' || type == 'G'))
      precision = 1;
  }

  if (errors) {
    fprintf(stderr, "%s: invalid number format specification (%s)\n",
            progname, text);
    fprintf(stderr, "%s: valid specification is %%[flags][width][.precision]type\n",
            progname);
    return -1;
  }

  char *newflags = dupnstr(flags, nflags, "(parsenumformat)");
  free(num.formatflags);
  num.formatflags = newflags;
  num.formatwidth = width;
  num.digits = precision;
  num.formattype = type;
  return 0;
}

void setnumformat(numberformat &num) {
  const char *flags = num.formatflags;
  int width = num.formatwidth;
  int len = width > 0
                ? snprintf(nullptr, 0, "%%%s%d.%d%c", flags, width, num.digits, num.formattype)
                : snprintf(nullptr, 0, "%%%s.%d%c", flags, num.digits, num.formattype);
  char *built = static_cast<char *>(mustalloc(len + 1, "(setnumformat)"));
  if (width > 0)
    snprintf(built, len + 1, "%%%s%d.%d%c", flags, width, num.digits, num.formattype);
  else
    snprintf(built, len + 1, "%%%s.%d%c", flags, num.digits, num.formattype);
  free(num.format);
  num.format = built;
}

void setsignificantdigits(numberformat &num, int n) {
  num.digits = num.exponential() ? n - 1 : n;
  setnumformat(num);
}

int significantdigits(const numberformat &num) {
  return num.exponential() ? num.digits + 1 : num.digits;
}

void setexponential(numberformat &num, int on) {
  if ((on != 0) == (num.exponential() != 0))
    return;
  char &savedtype = num.savedtype;
  if (on) {
    savedtype = num.formattype;
    if (savedtype == 'g' || savedtype == 'G')
      num.digits--;  // one digit moves in front of the point
    num.formattype = 'e';
  } else {
    num.formattype = savedtype ? savedtype : 'g';
    if (num.formattype == 'g' || num.formattype == 'G')
      num.digits++;
  }
  setnumformat(num);
}

// The precision N of a format that is exactly "%.Ng" with N from 1 to 17,
// else 0.  Beyond 17 digits %g pads with digits that to_chars also gives,
// but no setting asks for them.
static int plaingprecision(const char *format) {
  if (format[0] != '%' || format[1] != '.')
    return 0;
  const char *p = format + 2;
  int n = 0;
  while (isdecimaldigit(*p) && n < 100)
    n = n * 10 + (*p++ - '0');
  if (p == format + 2 || p[0] != 'g' || p[1])
    return 0;
  return n <= 17 ? n : 0;
}

// The longest "%.17g" text, "-2.2250738585072014e-308", and its terminator.
const size_t LONGESTPLAIN = 25;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int formatnumber(char *text, size_t size, double value, const char *format) {
  // The general form of to_chars with a precision is defined as printf's
  // %.Ng in the C locale; the program leaves LC_NUMERIC as "C".  Infinities
  // and NaNs keep printf's spelling.
  int precision = plaingprecision(format);
  if (precision && size >= LONGESTPLAIN && std::isfinite(value)) {
    std::to_chars_result end =
        std::to_chars(text, text + size - 1, value, std::chars_format::general, precision);
    if (end.ec == std::errc()) {
      *end.ptr = 0;
      return static_cast<int>(end.ptr - text);
    }
  }
  return snprintf(text, size, format, value);
}
#pragma GCC diagnostic pop

int round_to_displayed(const numberformat &num, double target, double value, int *notinteger) {
  if (!std::isfinite(value)) {
    if (notinteger)
      *notinteger = 1;
    return 0;
  }
  // Most texts fit the buffer on the stack; measuring gives room for any
  // width, precision or grouping.
  char local[64];
  int len = formatnumber(local, sizeof local, value, num.format);
  if (len < 0) {  // a width or precision beyond what printf can produce
    if (notinteger)
      *notinteger = 1;
    return 0;
  }
  char *text = local;
  if (static_cast<size_t>(len) >= sizeof local) {
    text = static_cast<char *>(mustalloc(len + 1, "(round_to_displayed)"));
    formatnumber(text, len + 1, value, num.format);
  }
  if (notinteger)
    *notinteger = text[strspn(text, "0123456789")] != 0;
  int same = strtod(text, nullptr) == target;
  if (text != local)
    free(text);
  return same;
}
