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

// Column 0 puts the caret at the left edge. A negative width would make printf pad to its absolute
// value, so it must be turned away first.
void printcaret(int col) {
  if (col < 0)
    return;
  printf("%*s^\n", col, "");
}

// The message of error err, with the unknown name for ERR_UNKNOWNNAME.
static void printerror(int err, const char *message) {
  fputs(message, stdout);
  if (err == ERR_UNKNOWNNAME && lastunknownname)
    printf(" '%s'", lastunknownname);
  putchar('\n');
  if (err == ERR_UNKNOWNNAME && lastunknownname)
    printcurrencyhint(lastunknownname);
}

void printcurrencyhint(const char *name) {
  if (currencyrates.empty() && iscurrencyname(name))
    printf("Currency rates are not installed: run 'quorvex-update-currency' to fetch them.\n");
}

// The unit-list check comes before parsing, so u is not touched when it fails.
int evaluateinput(unitvalue *u, const char *text, int col) {
  if (settings.display.unitlists && strchr(text, ';')) {
    puts("Unit list not allowed");
    return 1;
  }
  const char *message;
  int position;
  int err = parseexpression(u, text, &message, &position);
  if (err) {
    if (col < 0)
      printf("Error in '%s': ", text);
    else if (!(err == ERR_UNKNOWNNAME && lastunknownname))
      printcaret(position < 1 ? col : col + strnwidth(text, position) - 1);
    printerror(err, message);
    return 1;
  }
  if ((err = normalizeunit(u)) != 0) {
    // normalizeunit returns only a code, so the message comes from the table.
    printerror(err, errormessages[err]);
    return 1;
  }
  return 0;
}
