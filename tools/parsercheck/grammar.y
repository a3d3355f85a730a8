/* grammar.y: the expression grammar of tools/lalrgen.py as a bison grammar,
   with the actions of src/expr/grammar.cc, so that compare.cc can run a
   bison-built parser beside the table-driven one on the same inputs.

   Keep the rules, their order, the precedence lines and the %prec uses in
   step with RULES and PRECEDENCE in tools/lalrgen.py.  The values come
   from Quorvex's own lexer through pclex below. */

%define api.pure full
%define api.prefix {pc}
%parse-param {parsestate *state}
%lex-param {parsestate *state}

/* Before bison renames yylex to this parser's lexer, so that the name in
   expr/lexer.h stays Quorvex's. */
%code top {
#include "algebra/unitvalue.h"
#include "expr/grammar.h"
#include "expr/lexer.h"
}

%code {
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "algebra/reduce.h"
#include "common/alloc.h"
#include "expr/functions.h"
#include "tools/parsercheck/checkparser.h"

/* The names bison gives this parser: with -F api.prefix={pd} the same file
   builds a second parser, which CHECKVARIANT_PD selects. */
#ifdef CHECKVARIANT_PD
#define CHECKLEX pdlex
#define CHECKERROR pderror
#define CHECKPARSE pdparse
#define CHECKSTYPE PDSTYPE
#define CHECKENTRY variantparseexpression
#define CHECKEMPTY PDEMPTY
#else
#define CHECKLEX pclex
#define CHECKERROR pcerror
#define CHECKPARSE pcparse
#define CHECKSTYPE PCSTYPE
#define CHECKENTRY bisonparseexpression
#define CHECKEMPTY PCEMPTY
#endif

static int CHECKLEX(CHECKSTYPE *value, parsestate *state);
static void CHECKERROR(parsestate *state, const char *message);

/* An action failure: the code goes to the state and the parse stops.  The
   action has released the values of its own right side, as runaction does;
   bison releases everything else through the destructors. */
#define FAIL(code)                         \
  do {                                     \
    state->errcode = (code);               \
    noteactionfailure(yychar != CHECKEMPTY); \
    YYABORT;                               \
  } while (0)

/* A binary operation on two held values: the second is released, and the
   first too when the operation fails. */
static int combine(int (*op)(unitvalue *, unitvalue *), unitvalue *first,
                   unitvalue *second) {
  int err = op(first, second);
  releasenewunit(second);
  if (err)
    releasenewunit(first);
  return err;
}

static int multiply(unitvalue *u, unitvalue *v) { return multiplyunits(u, v); }
static int divide(unitvalue *u, unitvalue *v) { return divideunits(u, v); }
static int sum(unitvalue *u, unitvalue *v) { return sumunits(u, v); }
static int power(unitvalue *u, unitvalue *v) { return raiseunit(u, v); }

/* The one value of a list, or code after releasing the list. */
static int single(arglist *list, int code, unitvalue **arg) {
  if (list->count > 1) {
    releasearglist(list);
    return code;
  }
  *arg = list->values[0];
  free(list);
  return 0;
}

/* The logarithm to a base of a value that must be a plain number. */
static int logarithm(unitvalue *arg, double base) {
  int err = unittonumber(arg);
  if (err)
    return err;
  errno = 0;
  if (base == 2)
    arg->factor = log2(arg->factor);
  else if (base == 10)
    arg->factor = log10(arg->factor);
  else
    arg->factor = log(arg->factor) / log(base);
  return errno ? ERR_MATHERROR : 0;
}

/* A defined function on every value of the list; the result is the first. */
static int callfunction(arglist *list, funcentry *fn, int inverse, unitvalue **out) {
  int err = evaluatefunction(list->count, list->values, fn, inverse, 0);
  unitvalue *result = list->values[0];
  for (int i = 1; i < list->count; i++)
    releasenewunit(list->values[i]);
  free(list);
  if (err) {
    releasenewunit(result);
    return err;
  }
  *out = result;
  return 0;
}
}

%union {
  double number;
  unitvalue *unit;
  const builtinfunc *builtin;
  double base;
  funcentry *function;
  arglist *args;
}

%token T_EOL
%token <number> T_NUMBER
%token <unit> T_UNIT
%token <builtin> T_BUILTIN
%token <base> T_LOG
%token <function> T_FUNCTION
%token T_POWER T_STARHIGH T_STAR T_DIVIDE T_NUMDIV T_SQRT T_CUBEROOT T_PLUS
%token T_MINUS T_PRODMINUS T_INVERSE T_LPAREN T_COMMA T_RPAREN T_BADNUMBER
%token T_NUMOVERFLOW T_NUMUNDERFLOW T_DIGITSUFFIX T_NOPREVIOUS T_MEMERROR T_PRODUCTFULL

%left T_PLUS T_MINUS
%left T_STAR T_DIVIDE
%left T_STARHIGH
%left UNARY
%left T_PRODMINUS JUXTAPOSE
%nonassoc T_NUMBER T_UNIT T_BUILTIN T_LOG T_FUNCTION T_SQRT T_CUBEROOT T_INVERSE T_LPAREN T_BADNUMBER T_NUMOVERFLOW T_NUMUNDERFLOW T_DIGITSUFFIX T_NOPREVIOUS T_MEMERROR T_PRODUCTFULL
%right T_POWER
%left T_NUMDIV

%type <unit> top reciprocals expr term
%type <number> number
%type <args> arguments parenlist

%destructor { releasenewunit($$); } <unit>
%destructor { releasearglist($$); } <args>

%start statement

%%

statement:
    T_EOL {
      unitvalue *u = getnewunit();
      if (!u)
        FAIL(ERR_PARSERMEMORY);
      state->result = u;
    }
  | top T_EOL { state->result = $1; }
  | error { YYABORT; }
  ;

top:
    expr { $$ = $1; }
  | reciprocals { $$ = $1; }
  ;

reciprocals:
    T_DIVIDE term { invertvalue($2); $$ = $2; }
  | reciprocals reciprocals %prec JUXTAPOSE {
      if (int err = combine(multiply, $1, $2))
        FAIL(err);
      $$ = $1;
    }
  ;

expr:
    term { $$ = $1; }
  | T_PRODMINUS term %prec UNARY { $2->factor *= -1; $$ = $2; }
  | T_MINUS term %prec UNARY { $2->factor *= -1; $$ = $2; }
  | expr T_PLUS expr {
      if (int err = combine(sum, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | expr T_MINUS expr {
      $3->factor *= -1;
      if (int err = combine(sum, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | expr T_DIVIDE expr {
      if (int err = combine(divide, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | expr T_STARHIGH expr {
      if (int err = combine(multiply, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | expr T_STAR expr {
      if (int err = combine(multiply, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  ;

number:
    T_NUMBER { $$ = $1; }
  | number T_NUMDIV number { $$ = $1 / $3; }
  ;

arguments:
    expr {
      arglist *list = static_cast<arglist *>(mustalloc(sizeof(arglist), "addtoarray"));
      list->count = 1;
      list->values[0] = $1;
      $$ = list;
    }
  | arguments T_COMMA expr {
      if ($1->count == MAXARGUMENTS) {
        releasearglist($1);
        releasenewunit($3);
        FAIL(ERR_EXTRAARGUMENTS);
      }
      $1->values[$1->count++] = $3;
      $$ = $1;
    }
  ;

parenlist:
    T_LPAREN arguments T_RPAREN { $$ = $2; }
  ;

term:
    number {
      unitvalue *u = getnewunit();
      if (!u)
        FAIL(ERR_PARSERMEMORY);
      u->factor = $1;
      $$ = u;
    }
  | T_UNIT { $$ = $1; }
  | term T_POWER term {
      if (int err = combine(power, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | term T_PRODMINUS term {
      if (int err = combine(multiply, $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | term term %prec JUXTAPOSE {
      if (int err = combine(multiply, $1, $2))
        FAIL(err);
      $$ = $1;
    }
  | parenlist {
      unitvalue *arg;
      if (int err = single($1, ERR_STRAYARGUMENTS, &arg))
        FAIL(err);
      $$ = arg;
    }
  | T_SQRT parenlist {
      unitvalue *arg;
      if (int err = single($2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = unitroot(arg, 2)) {
        releasenewunit(arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | T_CUBEROOT parenlist {
      unitvalue *arg;
      if (int err = single($2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = unitroot(arg, 3)) {
        releasenewunit(arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | T_BUILTIN parenlist {
      unitvalue *arg;
      if (int err = single($2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = funcunit(arg, $1)) {
        releasenewunit(arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | T_LOG parenlist {
      unitvalue *arg;
      if (int err = single($2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = logarithm(arg, $1)) {
        releasenewunit(arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | T_FUNCTION parenlist {
      unitvalue *result;
      if (int err = callfunction($2, $1, 0, &result))
        FAIL(err);
      $$ = result;
    }
  | T_INVERSE T_FUNCTION parenlist {
      unitvalue *result;
      if (int err = callfunction($3, $2, 1, &result))
        FAIL(err);
      $$ = result;
    }
  | term T_POWER T_PRODMINUS term %prec T_POWER {
      $4->factor *= -1;
      if (int err = combine(power, $1, $4))
        FAIL(err);
      $$ = $1;
    }
  | term T_POWER T_MINUS term %prec T_POWER {
      $4->factor *= -1;
      if (int err = combine(power, $1, $4))
        FAIL(err);
      $$ = $1;
    }
  | T_BADNUMBER { $$ = nullptr; FAIL(ERR_MALFORMEDNUMBER); }
  | T_NUMOVERFLOW { $$ = nullptr; FAIL(ERR_NUMBERTOOLARGE); }
  | T_NUMUNDERFLOW { $$ = nullptr; FAIL(ERR_NUMBERTOOSMALL); }
  | T_MEMERROR { $$ = nullptr; FAIL(ERR_PARSERMEMORY); }
  | T_DIGITSUFFIX { $$ = nullptr; FAIL(ERR_DIGITSUFFIX); }
  | T_NOPREVIOUS { $$ = nullptr; FAIL(ERR_NOPREVIOUS); }
  | T_PRODUCTFULL { $$ = nullptr; FAIL(ERR_PRODUCTFULL); }
  | T_INVERSE T_UNIT {
      $$ = nullptr;
      releasenewunit($2);
      FAIL(ERR_UNKNOWNFUNCTION);
    }
  ;

%%

/* bison maps yylex to this parser's lexer; below it means Quorvex's. */
#undef yylex

/* Quorvex's lexer, with its token kinds turned into this parser's. */
static int CHECKLEX(CHECKSTYPE *value, parsestate *state) {
  static const int kinds[TOKENCOUNT] = {
      0,  /* TOK_END: the end of input */
      T_EOL, T_NUMBER, T_UNIT, T_BUILTIN, T_LOG, T_FUNCTION, T_POWER,
      T_STARHIGH, T_STAR, T_DIVIDE, T_NUMDIV, T_SQRT, T_CUBEROOT, T_PLUS,
      T_MINUS, T_PRODMINUS, T_INVERSE, T_LPAREN, T_COMMA, T_RPAREN,
      T_BADNUMBER, T_NUMOVERFLOW, T_NUMUNDERFLOW, T_DIGITSUFFIX,
      T_NOPREVIOUS, T_MEMERROR, T_PRODUCTFULL};
  tokenvalue got;
  int kind = yylex(state, &got);
  noteread(kind);
  switch (kind) {
    case TOK_NUMBER:
      value->number = got.number;
      break;
    case TOK_UNIT:
      value->unit = got.unit;
      break;
    case TOK_BUILTIN:
      value->builtin = got.builtin;
      break;
    case TOK_LOG:
      value->base = got.base;
      break;
    case TOK_FUNCTION:
      value->function = got.function;
      break;
    default:
      break;
  }
  return kinds[kind];
}

/* The syntax error leads to the error rule, which fails with the code. */
static void CHECKERROR(parsestate *, const char *) {}

/* parseexpression with this parser in place of runparser. */
int CHECKENTRY(unitvalue *out, const char *text, const char **errmsg, int *errpos) {
  int startvalues = livevaluecount();
  resetunit(out);
  parsestate state{text, &settings.lexer, 0, nullptr, ERR_SYNTAX};
  errno = 0;
  int err = CHECKPARSE(&state) ? state.errcode : 0;
  if (!err && errno) {
    releasenewunit(state.result);
    state.result = nullptr;
    err = ERR_MATHERROR;
  }
  if (err) {
    int saved = errno;
    if (errmsg)
      *errmsg = err == ERR_MATHERROR || saved ? strerror(saved) : errormessages[err];
    if (errpos)
      *errpos = state.position == -1 ? static_cast<int>(strlen(text)) : state.position;
    int endvalues = livevaluecount();
    if (endvalues != startvalues)
      fprintf(stderr, "quorvex: Parser leaked memory with error: %d in %d out\n",
              startvalues, endvalues);
    return err;
  }
  if (errmsg)
    *errmsg = nullptr;
  multiplyunits(out, state.result);
  releasenewunit(state.result);
  int endvalues = livevaluecount();
  if (endvalues != startvalues)
    fprintf(stderr, "quorvex: Parser leaked memory without error: %d in %d out\n",
            startvalues, endvalues);
  return 0;
}
