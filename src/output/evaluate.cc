// evaluate.cc: parsing and reducing typed input, with the error display.
#include "output/evaluate.h"

#include <cstdio>
#include <cstring>

#include "algebra/reduce.h"
#include "common/currency.h"
#include "env/textwidth.h"
#include "expr/grammar.h"
#include "output/session.h"

// Turns typed text into a reduced unit value, or prints why it cannot. evaluateinput rejects unit
// lists, parses, then normalizes, and the first step that fails prints its message and returns 1.
// The overloads without a sink write to standard output through screensink, which has no log
// stream.
outputsink screensink() {
  return outputsink{stdout, nullptr};
}

void printcaret(outputsink &screen, int col) {
  if (col < 0)
    return;
  // The empty string is padded to col blanks, so column 0 puts the caret at the left edge.
  screen.printf("%*s^\n", col, "");
}

void printcaret(int col) {
  outputsink screen = screensink();
  printcaret(screen, col);
}

// The message of error err, with the unknown name for ERR_UNKNOWNNAME.
static void printerror(const session &sess, outputsink &screen, int err, const char *message) {
  const char *unknown = sess.context->unknownname;
  screen.puts(message);
  if (err == ERR_UNKNOWNNAME && unknown)
    screen.printf(" '%s'", unknown);
  screen.putchar('\n');
  if (err == ERR_UNKNOWNNAME && unknown)
    printcurrencyhint(sess, screen, unknown);
}

void printcurrencyhint(const session &sess, outputsink &screen, const char *name) {
  if (sess.rates.empty() && iscurrencyname(name))
    screen.printf("Currency rates are not installed: run 'quorvex-update-currency' to fetch them.\n");
}

void printcurrencyhint(const session &sess, const char *name) {
  outputsink screen = screensink();
  printcurrencyhint(sess, screen, name);
}

int evaluateinput(const session &sess, unitvalue *u, const char *text, int col) {
  outputsink screen = screensink();
  return evaluateinput(sess, screen, u, text, col);
}

int evaluateinput(const session &sess, outputsink &screen, unitvalue *u, const char *text,
                  int col) {
  evalcontext &ctx = sessioncontext(sess);
  if (sess.settings.display.unitlists && strchr(text, ';')) {
    screen.puts("Unit list not allowed\n");
    return 1;
  }
  const char *message;
  int position;
  int err = parseexpression(ctx, u, text, &message, &position);
  if (err) {
    if (col < 0)
      screen.printf("Error in '%s': ", text);
    else if (!(err == ERR_UNKNOWNNAME && ctx.unknownname))
      printcaret(screen, position < 1 ? col : col + strnwidth(text, position) - 1);
    printerror(sess, screen, err, message);
    return 1;
  }
  if ((err = normalizeunit(ctx, u)) != 0) {
    // normalizeunit returns only a code, so the message comes from the table.
    printerror(sess, screen, err, errormessages[err]);
    return 1;
  }
  return 0;
}
