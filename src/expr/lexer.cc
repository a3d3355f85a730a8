// lexer.cc: cutting an expression into tokens, and rewriting typographic
// operator characters to ASCII.
#include "expr/lexer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/context.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "common/intern.h"
#include "core/settings.h"
#include "env/textwidth.h"
#include "expr/functions.h"


static const char *const NUMBERSTART = ".0123456789";
// These characters end a word. A ';', tab or newline has no token of its own, so one standing
// where a token should start is reported as invalid.
static const char *const DELIMITERS = ",~;+-*/|\t\n^ ()";

static bool isnumberchar(char c) {
  // The test for zero is needed because strchr also finds the terminating byte of its string.
  return c && strchr(NUMBERSTART, c);
}

static bool isdigit29(char c) {
  return c >= '2' && c <= '9';
}

// "log" followed only by decimal digits worth at least 2 is a logarithm with
// that base; log, log0 and log1 are not.
static bool logbase(const char *name, double *base) {
  if (strncmp(name, "log", 3) != 0 || !name[3])
    return false;
  for (const char *p = name + 3; *p; p++)
    if (*p < '0' || *p > '9')
      return false;
  *base = strtod(name + 3, nullptr);
  // Base 1 would make the parser divide by log(1) = 0.
  return *base >= 2;
}

// A final digit 2-9 is an exponent unless a '_' guards the run of digits,
// '.' and ',' that ends the name.  Returns the exponent (1 for none) and
// shortens name, or 0 when the name ends in two digits or '.' and a digit.
static int digitsuffix(char *name, size_t len) {
  // Examples: m2 gives 2 and leaves "m"; m22 gives 0; m_2 gives 1 and stays whole. The name must
  // not be empty.
  if (!isdigit29(name[len - 1]))
    return 1;
  // Walks back over the digits, '.' and ',' at the end; reaching '_' keeps the name as it is, and
  // any other character stops the search.
  for (size_t i = len - 1; i > 0; i--) {
    char c = name[i - 1];
    if (c == '_')
      return 1;
    if (!(c == '.' || c == ',' || (c >= '0' && c <= '9')))
      break;
  }
  if (len >= 2 && (name[len - 2] == '.' || (name[len - 2] >= '0' && name[len - 2] <= '9')))
    return 0;
  int exponent = name[len - 1] - '0';
  // Only a terminator is written, so the caller must read the name as a C string, not by its old
  // length.
  name[len - 1] = 0;
  return exponent;
}

// The superscript digit at p (its value, its length in *len), or -1.
static int superdigit(const char *p, size_t *len) {
  const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
  if (b[0] == 0xc2 && (b[1] == 0xb2 || b[1] == 0xb3 || b[1] == 0xb9)) {
    *len = 2;
    return b[1] == 0xb9 ? 1 : b[1] - 0xb0;  // U+00B9, U+00B2, U+00B3
  }
  if (b[0] == 0xe2 && b[1] == 0x81 && (b[2] == 0xb0 || (b[2] >= 0xb4 && b[2] <= 0xb9))) {
    *len = 3;
    return b[2] - 0xb0;  // U+2070, U+2074 to U+2079
  }
  return -1;
}

// In UTF-8 mode, a superscript power at p: an optional superscript minus
// (U+207B) or plus (U+207A) and at least one superscript digit, as in m² or
// s⁻¹.  Returns its length in bytes (0 for none) and the power in *power,
// kept within +-100000 (a product holds far fewer names anyway).
static size_t superscript(const char *p, long *power) {
  if (!utf8active)
    return 0;
  const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
  size_t at = 0;
  long sign = 1;
  if (b[0] == 0xe2 && b[1] == 0x81 && (b[2] == 0xbb || b[2] == 0xba)) {
    sign = b[2] == 0xbb ? -1 : 1;
    at = 3;
  }
  long n = 0;
  size_t digits = 0, len;
  for (int d; (d = superdigit(p + at, &len)) >= 0; at += len, digits++)
    n = n < 100000 ? n * 10 + d : n;
  if (!digits)
    return 0;
  *power = sign * n;
  return at;
}

// The first superscript power inside the len bytes of a name, after at least
// one byte of it: the name ends there.  Its length goes to *superlen.
static size_t cutsuperscript(const char *name, size_t len, size_t *superlen, long *power) {
  for (size_t i = 1; i < len; i++)
    if ((*superlen = superscript(name + i, power)))
      return i;
  *superlen = 0;
  return len;
}

// Raises u to a superscript power; 0 or ERR_PRODUCTFULL.
static int raisetopower(unitvalue *u, long power) {
  if (power < -99 || power > 99)
    return ERR_PRODUCTFULL;
  if (expunit(u, static_cast<int>(power < 0 ? -power : power)))
    return ERR_PRODUCTFULL;
  if (power < 0)
    invertvalue(u);
  return 0;
}

int yylex(parsestate *state, tokenvalue *value) {
  if (state->position == -1)
    return TOK_END;
  const char *text = state->text;
  int pos = state->position;
  while (text[pos] == ' ')
    pos++;
  state->position = pos;
  char c = text[pos];
  if (!c) {
    state->position = -1;
    return TOK_EOL;
  }
  if (c == '*' && text[pos + 1] == '*') {
    state->position += 2;
    return TOK_POWER;
  }
  if (c == '-') {
    state->position++;
    return state->ctx->lex.minus ? TOK_MINUS : TOK_PRODMINUS;
  }
  if (c == '*') {
    state->position++;
    return state->ctx->lex.oldstar ? TOK_STARHIGH : TOK_STAR;
  }
  // The other one-character operators, in the order they are looked up.
  static const char operators[] = "/|+(),^~";
  static const int operatortokens[] = {TOK_DIVIDE, TOK_NUMDIV, TOK_PLUS, TOK_LPAREN,
                                       TOK_RPAREN, TOK_COMMA, TOK_POWER, TOK_INVERSE};
  if (const char *op = strchr(operators, c)) {
    state->position++;
    return operatortokens[op - operators];
  }

  // A superscript power after a closing parenthesis, as in (m/s)², is '^'
  // and then its number: the '^' leaves the position on the second byte of
  // the power, where no token can otherwise start.
  long power;
  if (superscript(text + pos, &power)) {
    state->position++;
    return TOK_POWER;
  }
  if (pos > 0 && (static_cast<unsigned char>(c) & 0xc0) == 0x80) {
    if (size_t superlen = superscript(text + pos - 1, &power)) {
      state->position += static_cast<int>(superlen) - 1;
      value->number = static_cast<double>(power);
      return TOK_NUMBER;
    }
  }

  if (isnumberchar(c)) {
    errno = 0;
    char *end;
    double number = strtod(text + pos, &end);
    if (end > text + pos) {
      bool failed = errno != 0;
      if (size_t superlen = superscript(end, &power)) {
        end += superlen;
        if (!failed) {
          double raised = pow(number, static_cast<double>(power));
          failed = std::isinf(raised) || (raised == 0 && number != 0);
          number = raised;
          errno = 0;
        }
      }
      state->position = static_cast<int>(end - text);
      if (isnumberchar(*end))
        return TOK_BADNUMBER;
      if (!failed) {
        value->number = number;
        return TOK_NUMBER;
      }
      errno = 0;
      return std::isinf(number) ? TOK_NUMOVERFLOW : TOK_NUMUNDERFLOW;
    }
  }

  size_t len = strcspn(text + pos, DELIMITERS);
  size_t superlen;
  len = cutsuperscript(text + pos, len, &superlen, &power);
  if (len == 0) {
    fprintf(state->ctx->notes ? state->ctx->notes : stdout, "skipping invalid: '%c'\n", c);
    state->position++;
    return TOK_END;
  }

  if (c == '_' && (len == 1 || (len == 2 && isdigit29(text[pos + 1])))) {
    state->position++;
    if (!state->ctx->lastset)
      return TOK_NOPREVIOUS;
    unitvalue *u = getnewunit(*state->ctx);
    if (!u)
      return TOK_MEMERROR;
    copyunitvalue(u, &state->ctx->last);
    if (len == 2) {
      state->position++;
      if (expunit(u, text[pos + 1] - '0')) {
        releasenewunit(*state->ctx, u);
        return TOK_PRODUCTFULL;
      }
    }
    state->position += static_cast<int>(superlen);
    if (superlen && raisetopower(u, power)) {
      releasenewunit(*state->ctx, u);
      return TOK_PRODUCTFULL;
    }
    value->unit = u;
    return TOK_UNIT;
  }

  char last = text[pos + len - 1];
  if (c == '.') {
    state->position++;
    return TOK_END;
  }
  if (last == '.' || last == ',' || last == '_') {
    state->position += static_cast<int>(len);
    return TOK_END;
  }

  state->position += static_cast<int>(len + superlen);
  std::string name(text + pos, len);
  int token = -1;
  if (name == "sqrt") {
    token = TOK_SQRT;
  } else if (name == "cuberoot") {
    token = TOK_CUBEROOT;
  } else if (name == "per") {
    token = TOK_DIVIDE;
  } else if (const builtinfunc *builtin = findbuiltin(name.c_str())) {
    value->builtin = builtin;
    token = TOK_BUILTIN;
  } else if (logbase(name.c_str(), &value->base)) {
    token = TOK_LOG;
  } else if (const unitvalue *bound = findparameter(*state->ctx, name.c_str())) {
    unitvalue *u = getnewunit(*state->ctx);
    if (u) {
      copyunitvalue(u, bound);
      value->unit = u;
      token = TOK_UNIT;
      if (superlen && raisetopower(u, power)) {
        releasenewunit(*state->ctx, u);
        token = TOK_PRODUCTFULL;
      }
    } else {
      token = TOK_MEMERROR;
    }
  } else if (funcentry *fn = findfunction(state->ctx->db, name)) {
    value->function = fn;
    token = TOK_FUNCTION;
  }
  if (superlen && token != TOK_UNIT && token != TOK_PRODUCTFULL && token != TOK_MEMERROR && token >= 0)
    return TOK_END;  // a power written after a word or function name
  if (token < 0) {
    int exponent = digitsuffix(&name[0], len);
    if (!exponent) {
      token = TOK_DIGITSUFFIX;
    } else if (unitvalue *u = getnewunit(*state->ctx)) {
      const char *unit = internname(*state->ctx, name.c_str());  // digitsuffix may have cut the name
      for (int i = 0; i < exponent; i++)
        u->numerator[i] = unit;
      u->numerator[exponent] = nullptr;
      value->unit = u;
      token = TOK_UNIT;
      if (superlen && raisetopower(u, power)) {
        releasenewunit(*state->ctx, u);
        token = TOK_PRODUCTFULL;
      }
    } else {
      token = TOK_MEMERROR;
    }
  }
  return token;
}

namespace {

// One typographic character and its ASCII replacement (0: removed).
struct rewrite {
  const char *utf8;
  char ascii;
};

// Applied one after another, each to the result of those before it.
const rewrite rewrites[] = {
    {"\u2012", '-'}, {"\u2013", '-'}, {"\u2212", '-'},
    {"\u00d7", '*'}, {"\u2a09", '*'}, {"\u00b7", '*'}, {"\u22c5", '*'},
    {"\u00f7", '/'}, {"\u2215", '/'},
    {"\u2044", '|'},
    {"\u00a0", ' '}, {"\u1680", ' '}, {"\u2000", ' '}, {"\u2001", ' '},
    {"\u2002", ' '}, {"\u2003", ' '}, {"\u2004", ' '}, {"\u2005", ' '},
    {"\u2006", ' '}, {"\u2007", ' '}, {"\u2008", ' '}, {"\u2009", ' '},
    {"\u200a", ' '}, {"\u202f", ' '}, {"\u205f", ' '}, {"\u3000", ' '},
    {"\u200b", 0}, {"\u200c", 0},
};

}  // namespace

// Text only ever shrinks, since each sequence is longer than the one byte or nothing that replaces
// it, so the caller's buffer is always large enough.
void normalizeoperators(char *text) {
  bool ascii = true;
  // Every sequence in the table consists of bytes from 0x80 up, so plain ASCII text can skip all
  // the searches.
  for (const char *p = text; *p; p++)
    if (static_cast<unsigned char>(*p) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii)
    return;
  for (const rewrite &row : rewrites) {
    size_t seqlen = strlen(row.utf8);
    char *found = strstr(text, row.utf8);
    if (!found)
      continue;
    // Bytes before the first match stay put. From there the write position never passes the read
    // position, so nothing is overwritten before it is read.
    char *out = found;
    const char *in = found;
    while (*in) {
      if (!strncmp(in, row.utf8, seqlen)) {
        if (row.ascii)
          *out++ = row.ascii;
        in += seqlen;
      } else {
        *out++ = *in++;
      }
    }
    *out = 0;
  }
}

std::vector<lexeme> scanlexemes(std::string_view text) {
  std::vector<lexeme> out;
  std::string copy(text);  // strtod needs the end of the number marked
  const char *begin = copy.c_str();
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == ' ') {
      pos++;
      continue;
    }
    if (c == '*' && pos + 1 < text.size() && text[pos + 1] == '*') {
      out.push_back({LEXEME_OPERATOR, pos, 2});
      pos += 2;
      continue;
    }
    if (strchr("/|+(),^~-*", c)) {
      out.push_back({LEXEME_OPERATOR, pos, 1});
      pos++;
      continue;
    }
    if (isnumberchar(c)) {
      char *end;
      int saved = errno;
      strtod(begin + pos, &end);
      errno = saved;
      if (end > begin + pos) {
        size_t len = static_cast<size_t>(end - (begin + pos));
        out.push_back({LEXEME_NUMBER, pos, len});
        pos += len;
        continue;
      }
    }
    size_t len = strcspn(begin + pos, DELIMITERS);
    if (len == 0) {
      out.push_back({LEXEME_OTHER, pos, 1});
      pos++;
      continue;
    }
    out.push_back({LEXEME_NAME, pos, len});
    pos += len;
  }
  return out;
}
