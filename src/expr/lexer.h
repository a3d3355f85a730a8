// lexer.h: cutting an expression into tokens, and rewriting typographic
// operator characters to ASCII.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "expr/grammar.h"

struct builtinfunc;
struct funcentry;

enum token {
  TOK_END,  // the end marker: after TOK_EOL, and for rejected input
  TOK_EOL,
  TOK_NUMBER,
  TOK_UNIT,
  TOK_BUILTIN,
  TOK_LOG,
  TOK_FUNCTION,
  TOK_POWER,
  TOK_STARHIGH,
  TOK_STAR,
  TOK_DIVIDE,
  TOK_NUMDIV,
  TOK_SQRT,
  TOK_CUBEROOT,
  TOK_PLUS,
  TOK_MINUS,
  TOK_PRODMINUS,
  TOK_INVERSE,
  TOK_LPAREN,
  TOK_COMMA,
  TOK_RPAREN,
  TOK_BADNUMBER,
  TOK_NUMOVERFLOW,
  TOK_NUMUNDERFLOW,
  TOK_DIGITSUFFIX,
  TOK_NOPREVIOUS,
  TOK_MEMERROR,
  TOK_PRODUCTFULL,  // _2 to _9 of a value whose power overflows a product
  TOKENCOUNT
};

// The value a token carries.
union tokenvalue {
  double number;
  unitvalue *unit;              // TOK_UNIT: a parser-held value
  const builtinfunc *builtin;   // TOK_BUILTIN
  double base;                  // TOK_LOG: the logarithm base
  funcentry *function;          // TOK_FUNCTION
  arglist *args;                // argument lists inside the parser
};

// The next token of state->text; its value goes to *value.
int yylex(parsestate *state, tokenvalue *value);

// Rewrites typographic operator and space characters to ASCII in place.
void normalizeoperators(char *text);

// One piece of a typed text as the lexer would cut it, for the helpers that
// read what was typed (hints, completion): its kind and its bytes.
enum lexemekind {
  LEXEME_NUMBER,    // what strtod reads from a digit or '.'
  LEXEME_NAME,      // a run of bytes up to a delimiter
  LEXEME_OPERATOR,  // one of "/|+(),^~-*" or "**"
  LEXEME_OTHER,     // a delimiter that is no operator (';', a tab)
};

struct lexeme {
  lexemekind kind;
  size_t start;
  size_t length;
};

// The pieces of text, blanks left out.  No side effects: names are not
// looked up and '_' is a name like any other.
std::vector<lexeme> scanlexemes(std::string_view text);
