// grammar.y: the expression grammar, each rule with its action.
//
// tools/lalrgen.py reads this file and writes the parser's tables
// (parsetables.inc) and actions (parseactions.inc); with --bison it writes
// the same grammar as a bison grammar for tools/parsercheck.  Regenerate
// after a change:  python3 tools/lalrgen.py
//
// The notation is bison's, with three differences:
//   - every rule has a name, written "NAME =" before its right side; the
//     rule's number in the tables is its place in this file (from 1);
//   - %token lists every terminal in the order of enum token in lexer.h,
//     which the generator checks; TOK_END is the end marker;
//   - %include holds C++ shared by the actions; the file that includes
//     the generated actions provides the headers it needs.
//
// In an action, $$ is the rule's value and $1, $2... the values of its
// right side, typed by %token and %type as fields of tokenvalue; ctx is
// the evaluation context of the parse.  An action owns every held value of its
// right side: on success it leaves the result in $$, and FAIL(code) ends
// the parse with that code after the action has released them all.
// SYNTAXERROR() ends it with the code set so far.  The value of the start
// symbol is the parse's result.

%include {
// Settles a binary operation that left its result in first: second is
// released, and first too when the operation failed.
static int settle(evalcontext &ctx, int err, unitvalue *first, unitvalue *second) {
  releasenewunit(ctx, second);
  if (err)
    releasenewunit(ctx, first);
  return err;
}

// The one value of an argument list, or code after releasing the list.
static int single(evalcontext &ctx, arglist *list, int code, unitvalue **arg) {
  if (list->count > 1) {
    releasearglist(ctx, list);
    return code;
  }
  *arg = list->values[0];
  free(list);
  return 0;
}

// The logarithm to a base of a value that must be a plain number.
static int logarithm(evalcontext &ctx, unitvalue *arg, double base) {
  if (int err = unittonumber(ctx, arg))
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

// A defined function (or its inverse) on the values of a list; the result
// takes the place of the first.
static int callfunction(evalcontext &ctx, arglist *list, funcentry *fn, int inverse,
                        unitvalue **out) {
  int err = evaluatefunction(ctx, list->count, list->values, fn, inverse, 0);
  unitvalue *result = list->values[0];
  for (int i = 1; i < list->count; i++)
    releasenewunit(ctx, list->values[i]);
  free(list);
  if (err) {
    releasenewunit(ctx, result);
    return err;
  }
  *out = result;
  return 0;
}
}

%token TOK_END TOK_EOL
%token <number> TOK_NUMBER
%token <unit> TOK_UNIT
%token <builtin> TOK_BUILTIN
%token <base> TOK_LOG
%token <function> TOK_FUNCTION
%token TOK_POWER TOK_STARHIGH TOK_STAR TOK_DIVIDE TOK_NUMDIV TOK_SQRT
%token TOK_CUBEROOT TOK_PLUS TOK_MINUS TOK_PRODMINUS TOK_INVERSE TOK_LPAREN
%token TOK_COMMA TOK_RPAREN TOK_BADNUMBER TOK_NUMOVERFLOW TOK_NUMUNDERFLOW
%token TOK_DIGITSUFFIX TOK_NOPREVIOUS TOK_MEMERROR TOK_PRODUCTFULL

// Loosest first; JUXTAPOSE and UNARY are used only by %prec.
%left TOK_PLUS TOK_MINUS
%left TOK_STAR TOK_DIVIDE
%left TOK_STARHIGH
%left UNARY
%left TOK_PRODMINUS JUXTAPOSE
%nonassoc TOK_NUMBER TOK_UNIT TOK_BUILTIN TOK_LOG TOK_FUNCTION TOK_SQRT
          TOK_CUBEROOT TOK_INVERSE TOK_LPAREN TOK_BADNUMBER TOK_NUMOVERFLOW
          TOK_NUMUNDERFLOW TOK_DIGITSUFFIX TOK_NOPREVIOUS TOK_MEMERROR
          TOK_PRODUCTFULL
%right TOK_POWER
%left TOK_NUMDIV

%type <unit> statement top reciprocals expr term
%type <number> number
%type <args> arguments parenlist

// What an abandoned parse releases.
%destructor <unit> { releasenewunit(*state->ctx, $$); }
%destructor <args> { releasearglist(*state->ctx, $$); }

%start statement

%%

statement:
    EMPTY = TOK_EOL {
      $$ = getnewunit(ctx);
      if (!$$)
        FAIL(ERR_PARSERMEMORY);
    }
  | STATEMENT = top TOK_EOL { $$ = $1; }
  | RECOVER = error { SYNTAXERROR(); }
  ;

top:
    TOPEXPR = expr { $$ = $1; }
  | TOPRECIPROCALS = reciprocals { $$ = $1; }
  ;

reciprocals:
    RECIPROCAL = TOK_DIVIDE term { invertvalue($2); $$ = $2; }
  | RECIPROCALS = reciprocals reciprocals %prec JUXTAPOSE {
      if (int err = settle(ctx, multiplyunits($1, $2), $1, $2))
        FAIL(err);
      $$ = $1;
    }
  ;

expr:
    EXPRTERM = term { $$ = $1; }
  | NEGATEPROD = TOK_PRODMINUS term %prec UNARY { $2->factor *= -1; $$ = $2; }
  | NEGATE = TOK_MINUS term %prec UNARY { $2->factor *= -1; $$ = $2; }
  | ADD = expr TOK_PLUS expr {
      if (int err = settle(ctx, sumunits(ctx, $1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | SUBTRACT = expr TOK_MINUS expr {
      $3->factor *= -1;
      if (int err = settle(ctx, sumunits(ctx, $1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | DIVIDE = expr TOK_DIVIDE expr {
      if (int err = settle(ctx, divideunits($1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | STARHIGH = expr TOK_STARHIGH expr {
      if (int err = settle(ctx, multiplyunits($1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | STAR = expr TOK_STAR expr {
      if (int err = settle(ctx, multiplyunits($1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  ;

number:
    NUMBER = TOK_NUMBER { $$ = $1; }
  | NUMDIV = number TOK_NUMDIV number { $$ = $1 / $3; }
  ;

arguments:
    FIRSTARG = expr {
      arglist *list = static_cast<arglist *>(mustalloc(sizeof(arglist), "addtoarray"));
      list->count = 1;
      list->values[0] = $1;
      $$ = list;
    }
  | NEXTARG = arguments TOK_COMMA expr {
      if ($1->count == MAXARGUMENTS) {
        releasearglist(ctx, $1);
        releasenewunit(ctx, $3);
        FAIL(ERR_EXTRAARGUMENTS);
      }
      $1->values[$1->count++] = $3;
      $$ = $1;
    }
  ;

parenlist:
    PARENLIST = TOK_LPAREN arguments TOK_RPAREN { $$ = $2; }
  ;

term:
    TERMNUMBER = number {
      $$ = getnewunit(ctx);
      if (!$$)
        FAIL(ERR_PARSERMEMORY);
      $$->factor = $1;
    }
  | TERMUNIT = TOK_UNIT { $$ = $1; }
  | POWER = term TOK_POWER term {
      if (int err = settle(ctx, raiseunit(ctx, $1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | PRODMINUS = term TOK_PRODMINUS term {
      if (int err = settle(ctx, multiplyunits($1, $3), $1, $3))
        FAIL(err);
      $$ = $1;
    }
  | JUXTAPOSE = term term %prec JUXTAPOSE {
      if (int err = settle(ctx, multiplyunits($1, $2), $1, $2))
        FAIL(err);
      $$ = $1;
    }
  | PARENS = parenlist {
      unitvalue *arg;
      if (int err = single(ctx, $1, ERR_STRAYARGUMENTS, &arg))
        FAIL(err);
      $$ = arg;
    }
  | SQRT = TOK_SQRT parenlist {
      unitvalue *arg;
      if (int err = single(ctx, $2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = unitroot(ctx, arg, 2)) {
        releasenewunit(ctx, arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | CUBEROOT = TOK_CUBEROOT parenlist {
      unitvalue *arg;
      if (int err = single(ctx, $2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = unitroot(ctx, arg, 3)) {
        releasenewunit(ctx, arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | BUILTIN = TOK_BUILTIN parenlist {
      unitvalue *arg;
      if (int err = single(ctx, $2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = funcunit(ctx, arg, $1)) {
        releasenewunit(ctx, arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | LOG = TOK_LOG parenlist {
      unitvalue *arg;
      if (int err = single(ctx, $2, ERR_EXTRAARGUMENTS, &arg))
        FAIL(err);
      if (int err = logarithm(ctx, arg, $1)) {
        releasenewunit(ctx, arg);
        FAIL(err);
      }
      $$ = arg;
    }
  | FUNCTION = TOK_FUNCTION parenlist {
      unitvalue *result;
      if (int err = callfunction(ctx, $2, $1, 0, &result))
        FAIL(err);
      $$ = result;
    }
  | INVERSEFUNCTION = TOK_INVERSE TOK_FUNCTION parenlist {
      unitvalue *result;
      if (int err = callfunction(ctx, $3, $2, 1, &result))
        FAIL(err);
      $$ = result;
    }
  | POWERNEGPROD = term TOK_POWER TOK_PRODMINUS term %prec TOK_POWER {
      $4->factor *= -1;
      if (int err = settle(ctx, raiseunit(ctx, $1, $4), $1, $4))
        FAIL(err);
      $$ = $1;
    }
  | POWERNEG = term TOK_POWER TOK_MINUS term %prec TOK_POWER {
      $4->factor *= -1;
      if (int err = settle(ctx, raiseunit(ctx, $1, $4), $1, $4))
        FAIL(err);
      $$ = $1;
    }
  | BADNUMBER = TOK_BADNUMBER { FAIL(ERR_MALFORMEDNUMBER); }
  | NUMOVERFLOW = TOK_NUMOVERFLOW { FAIL(ERR_NUMBERTOOLARGE); }
  | NUMUNDERFLOW = TOK_NUMUNDERFLOW { FAIL(ERR_NUMBERTOOSMALL); }
  | MEMERROR = TOK_MEMERROR { FAIL(ERR_PARSERMEMORY); }
  | DIGITSUFFIX = TOK_DIGITSUFFIX { FAIL(ERR_DIGITSUFFIX); }
  | NOPREVIOUS = TOK_NOPREVIOUS { FAIL(ERR_NOPREVIOUS); }
  | INVERSEUNIT = TOK_INVERSE TOK_UNIT {
      releasenewunit(ctx, $2);
      FAIL(ERR_UNKNOWNFUNCTION);
    }
  | PRODUCTFULL = TOK_PRODUCTFULL { FAIL(ERR_PRODUCTFULL); }
  ;
