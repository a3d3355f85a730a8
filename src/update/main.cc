// main.cc: quorvex-update-currency, which brings the currency units file up
// to date: the options, then fetch, check, write and report.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "update/currencyfile.h"
#include "update/ecbrates.h"
#include "update/fetch.h"
#include "common/currency.h"
#include "update/paths.h"
#include "update/replacefile.h"

namespace {

const char *const PROGNAME = "quorvex-update-currency";

// Exit statuses: a failed update or query, and a command line not understood.
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

// The command line once parsed. An empty output or input means the option was not given, which
// holds because parseoptions refuses empty values; url starts with its default, so urlgiven has to
// tell whether the user named one.
struct options {
  std::string output;                // empty: the default file
  std::string input;                 // empty: download
  std::string url = DEFAULTURL;
  bool urlgiven = false;
  bool show = false;
  bool help = false;
};

// The text is itself the fprintf format: its three %s take PROGNAME twice and then DEFAULTURL, in
// that order, and a literal percent sign added to it would have to be doubled.
void usage(FILE *out) {
  fprintf(out,
          "Usage: %s [--output FILE] [--input FILE | --url URL]\n"
          "       %s --show [--output FILE]\n"
          "\n"
          "Fetches the European Central Bank's euro reference rates and writes them\n"
          "as a Quorvex units file, by default $XDG_DATA_HOME/quorvex/currency.units\n"
          "(or ~/.local/share/quorvex/currency.units).  The file is replaced only\n"
          "once the new rates have been read and checked; on any failure it is left\n"
          "as it was.  Downloading needs the program curl.\n"
          "\n"
          "Options:\n"
          "    --output FILE  write (or with --show, look at) FILE instead\n"
          "    --input FILE   read the rates from a saved XML document\n"
          "    --url URL      download the rates from URL instead of\n"
          "                   %s\n"
          "    --show         show which currency file is in use and the date of\n"
          "                   its rates, then exit\n"
          "    --help         show this help and exit\n"
          "\n"
          "The exit status is 0 on success, 1 when the update fails (or, with --show,\n"
          "when no rates are installed) and 2 for a command line not understood.\n",
          PROGNAME, PROGNAME, DEFAULTURL);
}

// Messages can quote the document; a line end or control character in it
// must not break the one line of the message.
void complain(const std::string &message) {
  std::string line = message;
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
  // below 0x20 and turn the UTF-8 letters of a path into '?'.
  for (char &c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  fprintf(stderr, "%s: %s\n", PROGNAME, line.c_str());
}

// Takes the value of an option that needs one, written "--opt VALUE" or
// "--opt=VALUE".  Returns 1 when argv[*i] is that option, -1 when its value
// is missing, 0 when it is another option.
int optionvalue(int argc, char **argv, int *i, const char *name, std::string *value) {
  size_t len = strlen(name);
  const char *arg = argv[*i];
  if (strncmp(arg, name, len) != 0)
    return 0;
  // With the prefix matched, arg[len] is at worst the ending zero. For "--output" len is 8:
  // "--output=a" gives the value "a", "--output" alone looks to the next argument, and "--outputs"
  // is not this option.
  if (arg[len] == '=') {
    *value = arg + len + 1;
    return 1;
  }
  if (arg[len] != 0)
    return 0;
  // When there is a next argument, *i moves onto it, so that the caller's own i++ steps over the
  // value.
  if (*i + 1 >= argc)
    return -1;
  *value = argv[++*i];
  return 1;
}

// Reads the arguments from left to right, so a repeated option with a value keeps the last one.
// Each false return has already printed its message; the caller only has to choose the exit
// status.
bool parseoptions(int argc, char **argv, options *opts) {
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    int found = 0;
    const struct { const char *name; std::string *value; } valued[] = {
        {"--output", &opts->output}, {"--input", &opts->input}, {"--url", &opts->url}};
    for (const auto &v : valued) {
      if ((found = optionvalue(argc, argv, &i, v.name, v.value)) != 0) {
        if (found < 0) {
          complain(std::string("the option ") + v.name + " needs a value");
          return false;
        }
        // "--output=" comes back from optionvalue as found, with an empty value. It must stop
        // here, since main would take an empty output or input for an option not given.
        if (v.value->empty()) {
          complain(std::string("the value of ") + v.name + " is empty");
          return false;
        }
        if (v.value == &opts->url)
          opts->urlgiven = true;
        break;
      }
    }
    if (found)
      continue;
    if (strcmp(arg, "--show") == 0) {
      opts->show = true;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      opts->help = true;
    } else {
      complain(std::string(arg[0] == '-' ? "unknown option " : "unexpected argument ") + arg +
               " (see --help)");
      return false;
    }
  }
  // The combinations are checked after the loop, so the order of the options makes no difference.
  if (!opts->input.empty() && opts->urlgiven) {
    complain("--input and --url cannot be used together");
    return false;
  }
  if (opts->show && (!opts->input.empty() || opts->urlgiven)) {
    complain("--show only looks at the installed file; it takes no --input or --url");
    return false;
  }
  return true;
}

// --show: the file in use and the date of its rates.  A missing file is an
// answer, not an error, but its status lets a script test for it.
int showcurrent(const std::string &path) {
  struct stat st;
  // Only ENOENT is answered here. After another failure of stat, readdocument tries the file and
  // its message is the one shown.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    printf("No currency rates are installed (%s does not exist)\n", path.c_str());
    return EXIT_FAILED;
  }
  std::string text, error;
  if (!readdocument(path, &text, &error)) {
    complain(error);
    return EXIT_FAILED;
  }
  std::string date = ratesdate(text);
  if (date.empty()) {
    complain(path + " has no \"" + DATEMARK + "YYYY-MM-DD\" line: it was not written by " + PROGNAME);
    return EXIT_FAILED;
  }
  printf("Currency rates of %s in %s\n", date.c_str(), path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  options opts;
  // The whole command line is checked before --help is obeyed, so --help next to an unknown option
  // ends with EXIT_USAGE and prints no help.
  if (!parseoptions(argc, argv, &opts))
    return EXIT_USAGE;
  if (opts.help) {
    usage(stdout);
    return 0;
  }
  std::string path = opts.output, error;
  bool defaultplace = path.empty();
  if (defaultplace && !defaultcurrencypath(&path, &error)) {
    complain(error);
    return EXIT_FAILED;
  }
  if (opts.show)
    return showcurrent(path);

  std::string source = opts.input.empty() ? opts.url : opts.input;
  std::string body;
  // The body comes from one source or the other, and both report in the same way, so the steps
  // after this need not know which it was.
  bool fetched = opts.input.empty() ? download(opts.url, &body, &error)
                                    : readdocument(opts.input, &body, &error);
  if (!fetched) {
    complain(error + "; " + path + " is unchanged");
    return EXIT_FAILED;
  }
  ratesdocument doc;
  if (!readrates(body, &doc, &error)) {
    complain(source + " is not a valid rate document: " + error + "; " + path + " is unchanged");
    return EXIT_FAILED;
  }
  // Skipped codes are only a warning: the remaining rates are still written and the exit status
  // stays 0. Two codes are joined as "AAA, BBB".
  if (!doc.skipped.empty()) {
    std::string codes;
    for (const auto &code : doc.skipped)
      codes += (codes.empty() ? "" : ", ") + code;
    complain("skipped " + codes + " in " + source + ": not ISO 4217 currency codes");
  }
  // Directories are made only for the default place; the directory of an --output file has to
  // exist already. Doing this after the rates are read and checked means that a failed download
  // leaves no new directories behind.
  if (defaultplace && !makedirectories(directoryof(path), &error)) {
    complain(error);
    return EXIT_FAILED;
  }
  if (!replacefile(path, currencyunits(doc, source), &error)) {
    complain(error + "; " + path + " is unchanged");
    return EXIT_FAILED;
  }
  printf("Rates of %s: %zu currencies against the euro, written to %s\n", doc.date.c_str(),
         doc.rates.size(), path.c_str());
  return 0;
}
