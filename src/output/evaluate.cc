// evaluate.cc: parsing and reducing typed input, with the error display.
#include "output/evaluate.h"

#include <cstdio>
#include <cstring>

#include "algebra/reduce.h"
#include "common/currency.h"
#include "core/runstate.h"
#include "core/settings.h"
#include "env/textwidth.h"
#include "expr/grammar.h"

outputsink screensink() {
  return outputsink{stdout, nullptr};
}

void printcaret(outputsink &screen, int col) {
  if (col < 0)
    return;
  screen.printf("%*s^\n", col, "");
}

void printcaret(int col) {
  outputsink screen = screensink();
  printcaret(screen, col);
}

// The message of error err, with the unknown name for ERR_UNKNOWNNAME.
static void printerror(outputsink &screen, int err, const char *message) {
  screen.puts(message);
  if (err == ERR_UNKNOWNNAME && currentcontext().unknownname)
    screen.printf(" '%s'", currentcontext().unknownname);
  screen.putchar('\n');
  if (err == ERR_UNKNOWNNAME && currentcontext().unknownname)
    printcurrencyhint(screen, currentcontext().unknownname);
}

void printcurrencyhint(outputsink &screen, const char *name) {
  if (currencyrates.empty() && iscurrencyname(name))
    screen.printf("Currency rates are not installed: run 'quorvex-update-currency' to fetch them.\n");
}

void printcurrencyhint(const char *name) {
  outputsink screen = screensink();
  printcurrencyhint(screen, name);
}

int evaluateinput(unitvalue *u, const char *text, int col) {
  outputsink screen = screensink();
  return evaluateinput(screen, u, text, col);
}

int evaluateinput(outputsink &screen, unitvalue *u, const char *text, int col) {
  if (settings.display.unitlists && strchr(text, ';')) {
    screen.puts("Unit list not allowed\n");
    return 1;
  }
  const char *message;
  int position;
  int err = parseexpression(u, text, &message, &position);
  if (err) {
    if (col < 0)
      screen.printf("Error in '%s': ", text);
    else if (!(err == ERR_UNKNOWNNAME && currentcontext().unknownname))
      printcaret(screen, position < 1 ? col : col + strnwidth(text, position) - 1);
    printerror(screen, err, message);
    return 1;
  }
  if ((err = normalizeunit(u)) != 0) {
    printerror(screen, err, errormessages[err]);
    return 1;
  }
  return 0;
}
