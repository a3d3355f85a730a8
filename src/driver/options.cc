// options.cc: reading the command line into the settings record, the usage
// text, the -U report and the pager for texts longer than the terminal.
#include "driver/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <getopt.h>
#include <unistd.h>

#include "common/alloc.h"
#include "driver/session.h"
#include "core/settings.h"
#include "driver/version.h"
#include "output/pager.h"
#include "output/sink.h"
#include "env/discovery.h"
#include "env/platform.h"
#include "env/textwidth.h"
#include "output/numformat.h"

// The defaults the usage text shows; fixed, whatever the current sess.settings.
static const int USAGEDIGITS = 8;
// Both defaults fill the -o line of the usage text, where "%%.%d%c" with 8 and 'g' prints as
// "%.8g".
static const char USAGETYPE = 'g';

// The usage text has 36 lines, and 6 more follow it: the data file, the
// bug report and where to read more.  A terminal with fewer rows than all
// of them gets the text through the pager.
static const int USAGELINES = 42;

// A colon marks an option that takes an argument. The string has no leading '+', so GNU getopt
// also picks up options that stand after operands. The 8 is accepted here but has no case in
// processargs, so it ends in the default branch without a message from getopt.
static const char SHORTOPTIONS[] = "VIUu:vqechSstf:o:d:mnpr1l:L:8";

// Options without a short form: getopt_long returns these codes, beyond
// every character, for them.
enum longonly {
  // Numbering starts just past 255, the largest unsigned char, so no code here can equal a letter
  // in the same switch.
  LONG_LISTUNITS = 256,
  LONG_CHECKVERBOSE,
  LONG_COMPACT,
  LONG_NEWSTAR,
  LONG_OLDSTAR,
  LONG_CONFORMABLE,
};

// With a null flag pointer getopt_long returns the last field, so a long name that carries a
// letter shares the case of that short option; whether it takes an argument must then agree with
// the colon in SHORTOPTIONS. A new name can make an abbreviation ambiguous: --comp and --conf work
// only while no other name begins that way.
static const struct option LONGOPTIONS[] = {
    {"list-units", no_argument, nullptr, LONG_LISTUNITS},
    {"check", no_argument, nullptr, 'c'},
    {"check-verbose", no_argument, nullptr, LONG_CHECKVERBOSE},
    {"compact", no_argument, nullptr, LONG_COMPACT},
    {"digits", required_argument, nullptr, 'd'},
    {"exponential", no_argument, nullptr, 'e'},
    {"file", required_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {"info", no_argument, nullptr, 'I'},
    {"locale", required_argument, nullptr, 'l'},
    {"log", required_argument, nullptr, 'L'},
    {"minus", no_argument, nullptr, 'm'},
    {"newstar", no_argument, nullptr, LONG_NEWSTAR},
    {"nolists", no_argument, nullptr, 'n'},
    {"oldstar", no_argument, nullptr, LONG_OLDSTAR},
    {"one-line", no_argument, nullptr, '1'},
    {"output-format", required_argument, nullptr, 'o'},
    {"product", no_argument, nullptr, 'p'},
    {"quiet", no_argument, nullptr, 'q'},
    {"round", no_argument, nullptr, 'r'},
    {"show-factor", no_argument, nullptr, 'S'},
    {"conformable", no_argument, nullptr, LONG_CONFORMABLE},
    {"silent", no_argument, nullptr, 'q'},
    {"strict", no_argument, nullptr, 's'},
    {"terse", no_argument, nullptr, 't'},
    {"unitsfile", no_argument, nullptr, 'U'},
    {"units", required_argument, nullptr, 'u'},
    {"verbose", no_argument, nullptr, 'v'},
    {"verbose-check", no_argument, nullptr, LONG_CHECKVERBOSE},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0}};

const char *shortoptions() { return SHORTOPTIONS; }

const struct option *longoptions() { return LONGOPTIONS; }

// The leading newline sets the hint apart from the message printed before it.
void usageerror() {
  fprintf(stderr, "\nTry '%s --help' for more information.\n", progname);
  exit(1);
}

// The quiet search leaves the "not found" message to this function. It returns in both cases, and
// processargs then exits with status 0 even when there is no file.
void showunitsfile(session &sess) {
  std::string file = findunitsfile(SEARCH_QUIET);
  outputsink out = standardsink(sess).screenonly();
  if (!file.empty())
    out.printf("%s\n", file.c_str());
  else
    out.printf("Units data file not found\n");
}

// openpager must choose between screen and pager before any text exists, so it is told the length
// in advance; USAGELINES has to change along with the text in writeusage.
void usage(session &sess) {
  FILE *screen = openpager(sess, USAGELINES);
  outputsink out{screen, nullptr};
  writeusage(out);
  closepager(screen);
}

// Kept apart from usage so that the text can go to any sink. The format consumes its four
// arguments in order: the program name, the digits for -d, then digits and type for -o.
void writeusage(outputsink &out) {
  std::string unitsfile = findunitsfile(SEARCH_QUIET);
  out.printf(
          "\nUsage: %s [options] ['from-unit' 'to-unit']\n\nOptions:\n"
          "    -h, --help           show this help and exit\n"
          "        --list-units     list every unit and exit\n"
          "    -c, --check          check the units data for errors and exit\n"
          "        --check-verbose  like --check, but name each unit before\n"
          "        --verbose-check  checking it, to find one that loops\n"
          "    -d, --digits         significant digits of results (default: %d)\n"
          "    -e, --exponential    show results in exponential notation\n"
          "    -f, --file           read this units data file ('' for the main one)\n"
          "    -L, --log            log conversions to the named file\n"
          "    -l, --locale         use the named locale for the units data\n"
          "    -m, --minus          '-' between two operands subtracts\n"
          "        --oldstar        '*' binds tighter than '/'\n"
          "        --newstar        '*' and '/' bind equally\n"
          "    -n, --nolists        do not read ';' as a list of units\n"
          "    -S, --show-factor    show the factor before a unit list result\n"
          "        --conformable    list the units conformable to the expression\n"
          "    -o, --output-format  printf format of results (default: %%.%d%c)\n"
          "    -p, --product        '-' between two operands multiplies\n"
          "    -q, --quiet          no prompts and no statistics\n"
          "        --silent         the same as --quiet\n"
          "    -s, --strict         never convert to the reciprocal unit\n"
          "    -v, --verbose        show more text around results\n"
          "        --compact        show less text around results\n"
          "    -1, --one-line       show only the first line of a conversion\n"
          "    -t, --terse          results only: -1, -q and -s with --compact\n"
          "    -r, --round          round the last unit of a unit list result\n"
          "    -U, --unitsfile      show the units data file in use and exit\n"
          "    -u, --units          use the unit system named, one of\n"
          "                            gauss[ian],esu,emu,hlu,natural,natural-gauss,\n"
          "                            hartree,planck,planck-red,si\n"
          "    -V, --version        show the version and files; with -t the version only\n"
          "    -I, --info           show the version and where files are searched\n",
          progname, USAGEDIGITS, USAGEDIGITS, USAGETYPE);
  // The two branches differ in height: the first prints a blank line, the path and another blank
  // line, the second only the message and a blank line. The whole text is thus 42 lines with a
  // data file and 41 without.
  if (!unitsfile.empty())
    out.printf("\nTo learn about the available units look in '%s'\n\n", unitsfile.c_str());
  else
    out.printf("Units data file '%s' not found.\n\n", UNITSFILE_NAME);
  out.puts("Please report bugs to the Quorvex authors.\n\n");
  out.puts("The manual: man quorvex.  At the prompt, 'help' shows a short guide.\n");
}

// Drops the format an -o option gave.
static void dropformat(session &sess) {
  // The pointer is cleared because a later -o, -d or -e frees it again; freeing null does nothing.
  free(sess.settings.number.format);
  sess.settings.number.format = nullptr;
}

// Appends one -f name; the empty name stands for the main data file.
static void addfile(session &sess, const char *name) {
  // The check comes before the store, and the list needs one slot more than MAXUNITSFILES for its
  // closing null. With a limit of 25, the last name goes to index 24 and the null to index 25.
  if (sess.settings.run.nfiles >= MAXUNITSFILES) {
    fprintf(stderr, "At most %d -f specifications are allowed\n",
            MAXUNITSFILES);
    exit(1);
  }
  char *file;
  if (*name) {
    file = dupstr(name, "(processargs)");
  } else {
    // The main file is looked up now, while the option is read, and its path takes the place of
    // the empty name. The path is copied because found ends with this block.
    std::string found = findunitsfile(SEARCH_REPORT);
    if (found.empty())
      exit(1);  // the search has said why
    file = dupstr(found.c_str(), "(processargs)");
  }
  // The closing null is rewritten after each name, so the list is complete whichever -f turns out
  // to be the last.
  sess.settings.run.file[sess.settings.run.nfiles++] = file;
  sess.settings.run.file[sess.settings.run.nfiles] = nullptr;
}

// Sets digits from the text of -d: "max" or a positive whole number, which
// the floating types cap at the precision of a double.
static void setdigits(session &sess, const char *text) {
  if (!strcmp(text, "max")) {
    sess.settings.number.digits = MAXDIGITS;
    return;
  }
  char *end;
  // Text left after the number means a bad value: "5x" stops at the x, and "maxi" converts nothing
  // and stops at the m. An empty argument leaves nothing over, yields 0 and is refused by the next
  // check.
  long value = strtol(text, &end, 10);
  if (*end) {
    fprintf(stderr,
            "%s: invalid significant digits (%s)--integer value or 'max' "
            "required\n",
            progname, text);
    exit(1);
  }
  if (value <= 0) {
    fprintf(stderr, "%s: number of significant digits must be positive\n",
            progname);
    exit(1);
  }
  // The clamp comes before the cast because a long may be wider than an int and would not keep its
  // value. A number too large for strtol comes back as LONG_MAX and ends at INT_MAX here too.
  int digits = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  // The limit depends on the format letter, so this must run after the last -e has been seen. Too
  // many digits is only a warning: -d 20 with 'g' continues with 15.
  int most = strchr("eEgG", sess.settings.number.formattype) ? MAXDIGITS : MAXFORMATFIELD;
  if (digits > most) {
    fprintf(stderr,
            "%s: too many significant digits (%d) for '%c' format--using "
            "maximum value (%d)\n",
            progname, digits, sess.settings.number.formattype, most);
    digits = most;
  }
  sess.settings.number.digits = digits;
}

// Hands the unit system to the data files' var and varnot directives.  The
// text becomes part of the environment and is kept while it is there.
static void exportunitsystem(const char *name) {
  // putenv keeps the pointer it is given instead of copying the text, so the text must be on the
  // heap and outlive this call.
  static const char prefix[] = "UNITS_SYSTEM=";
  static char *exported = nullptr;
  // sizeof counts the prefix's closing null, which leaves room for the one at the end: for "si"
  // that is 14 + 2 = 16 bytes, the 15 characters of "UNITS_SYSTEM=si" and the null.
  char *text = static_cast<char *>(malloc(sizeof prefix + strlen(name)));
  if (!text)
    return;
  strcpy(text, prefix);
  strcat(text, name);
  putenv(text);
  free(exported);  // the environment no longer holds an earlier text
  exported = text;
}

// At a terminal, after an unknown option: when an argument is a negative
// quantity ("-40 degF"), how to give it.  A bare number typed apart from
// its unit (-40 degF degC) is put in one word with the unit, since the two
// words would otherwise be read as the two quantities.
static void negativehint(int argc, char **argv) {
  if (!stderrisatty())
    return;
  for (int i = 1; i < argc; i++) {
    // Words after "--" are operands already, so a negative quantity there was given correctly and
    // needs no hint.
    if (!strcmp(argv[i], "--"))
      return;
    // strchr also finds the closing null of its string, so a lone "-" would pass the digit test;
    // the last condition excludes it.
    if (argv[i][0] != '-' || !strchr("0123456789.", argv[i][1]) || !argv[i][1])
      continue;
    char *end;
    // The number is bare when strtod uses up the whole word: "-40" does, "-40degF" stops at the d.
    // A following word is required too, since the loop below reads it as the unit.
    strtod(argv[i], &end);
    bool barenumber = !*end && i + 1 < argc;
    std::string words;
    // For the arguments -40 degF degC, the first pass joins two words into "-40 degF" and advances
    // k past the unit, and the second adds degC. The hint then ends in: -- '-40 degF' degC. Each
    // word brings its own leading space, which is why the format has none after "--".
    for (int k = i; k < argc; k++) {
      std::string word = argv[k];
      if (barenumber && k == i)
        word += std::string(" ") + argv[++k];
      // A word with a space or a character special to the shell is quoted, so a joined quantity
      // stays one argument when the hint is typed back.
      bool plain = word.find_first_of(" '\"\\$`*?;&|<>()[]{}#~!") == std::string::npos;
      words += " " + (plain ? word : "'" + word + "'");
    }
    fprintf(stderr, "Hint: a quantity that begins with - comes after --, as in %s --%s\n",
            progname, words.c_str());
    return;
  }
}

// Works in two stages. The loop mostly stores settings, though -h, -U and bad input end the
// program at once, so options after them are not looked at. What depends on several options waits
// until the loop is done: the digits, the version report, the unit system and the operand count.
// On return 0, *havetext points into argv, while *wanttext is null or a copy the caller frees; on
// return 1 neither is touched.
int processargs(session &sess, int argc, char **argv, char **havetext, char **wanttext) {
  // Held back until the loop ends, because a later -e changes the format letter that setdigits
  // uses for its limit.
  const char *digitstext = nullptr;
  int wantreport = 0;
  int opt;
  while ((opt = getopt_long(argc, argv, SHORTOPTIONS, LONGOPTIONS,
                            nullptr)) != -1) {
    switch (opt) {
      case LONG_LISTUNITS:
        sess.settings.run.listunits = 1;
        break;
      // The value 2 asks for the check with names. Each check option overwrites the field, so a -c
      // after this one sets it back to 1.
      case LONG_CHECKVERBOSE:
        sess.settings.run.check = 2;
        break;
      case LONG_COMPACT:
        sess.settings.display.verbose = 0;
        break;
      case LONG_NEWSTAR:
        sess.settings.lexer.oldstar = 0;
        break;
      case LONG_OLDSTAR:
        sess.settings.lexer.oldstar = 1;
        break;
      case LONG_CONFORMABLE:
        sess.settings.run.conformable = 1;
        break;
      case '1':
        sess.settings.display.oneline = 1;
        break;
      case 'c':
        sess.settings.run.check = 1;
        break;
      case 'd':
        // The later of -d and -o wins: -d discards the format here, and -o discards the pending
        // digits text below. An -e also drops the format but leaves the digits pending, so -d 5 -e
        // keeps both.
        digitstext = optarg;
        dropformat(sess);
        break;
      case 'e':
        sess.settings.number.formattype = 'e';
        dropformat(sess);
        break;
      case 'f':
        addfile(sess, optarg);
        break;
      case 'h':
        usage(sess);
        exit(0);
      case 'I':
        // Verbosity 2 asks for the long report. The report waits until the loop is done, so a
        // later -t or --compact still shortens it to the version alone.
        sess.settings.display.verbose = 2;
        wantreport = 1;
        break;
      case 'l':
        setlocalename(optarg);
        break;
      case 'L':
        // Stored without a copy, as are the units below, so the argument texts must outlive the
        // settings.
        sess.settings.run.log = optarg;
        break;
      case 'm':
        sess.settings.lexer.minus = 1;
        break;
      case 'n':
        sess.settings.display.unitlists = 0;
        break;
      case 'o':
        free(sess.settings.number.format);
        sess.settings.number.format = dupstr(optarg, "(processargs)");
        digitstext = nullptr;
        break;
      case 'p':
        sess.settings.lexer.minus = 0;
        break;
      case 'q':
        sess.settings.run.quiet = 1;
        break;
      case 'r':
        sess.settings.display.round = 1;
        break;
      case 'S':
        sess.settings.display.showfactor = 1;
        break;
      case 's':
        sess.settings.display.strict = 1;
        break;
      // Sets four fields that other options set as well; a -v after -t raises verbose to 2 again
      // and leaves the other three.
      case 't':
        sess.settings.display.oneline = 1;
        sess.settings.run.quiet = 1;
        sess.settings.display.strict = 1;
        sess.settings.display.verbose = 0;
        break;
      case 'U':
        showunitsfile(sess);
        exit(0);
      case 'u':
        // Lower-cases the argument where it stands, so argv must be writable. The cast to unsigned
        // char is needed because tolower is undefined for negative values other than EOF.
        for (char *c = optarg; *c; c++)
          *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        sess.settings.run.units = optarg;
        break;
      case 'v':
        sess.settings.display.verbose = 2;
        break;
      case 'V':
        wantreport = 1;
        break;
      // For an unknown option, an ambiguous abbreviation or a missing argument getopt has printed
      // its message and returned '?'.
      default:  // getopt's own complaints, and -8
        negativehint(argc, argv);
        usageerror();
    }
  }

  // Comes before the report, so a bad -d ends the program with status 1 even when -V is given.
  if (digitstext)
    setdigits(sess, digitstext);
  // -l has already cut the locale name at its '.', through setlocalename.
  if (wantreport) {
    // Done before the operands are counted, so -V with three stray words still reports and exits
    // with status 0.
    std::string found;
    outputsink out = standardsink(sess).screenonly();
    versioninfo(out, sess.settings.display.verbose, unitsfiles[0], &found);
    exit(0);
  }
  // Exported once, after the loop, so the last of several -u options is the one that counts.
  if (sess.settings.run.units)
    exportunitsystem(sess.settings.run.units);
  if (sess.settings.run.check) {
    // getopt has moved the operands to the end of argv, so optind equals argc exactly when there
    // are none.
    if (optind == argc)
      return 1;
    fprintf(stderr,
            "Too many arguments (arguments are not allowed with -c).\n");
    usageerror();
  }

  switch (argc - optind) {
    case 0:
      return 1;
    case 1:
      // One-shot mode always runs quiet, with or without -q.
      sess.settings.run.quiet = 1;
      *havetext = argv[optind];
      *wanttext = nullptr;
      return 0;
    case 2:
      // --conformable lists units for a single expression, so a target unit is refused here.
      if (sess.settings.run.conformable) {
        fprintf(stderr,
                "Too many arguments (only one unit expression allowed with "
                "'--conformable').\n");
        usageerror();
      }
      sess.settings.run.quiet = 1;
      *havetext = argv[optind];
      *wanttext = dupstr(argv[optind + 1], "(processargs)");
      return 0;
    default:
      // An unquoted 3 ft cm arrives as three operands, while '3 ft' cm is two. No return follows
      // because usageerror does not come back.
      fprintf(stderr, "Too many arguments (maybe you need quotes).\n");
      usageerror();
  }
}
