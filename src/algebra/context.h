// context.h: the context of one use of the engine over a database: how the
// lexer reads '-' and '*', what '_' denotes, the parameters bound while a
// function is evaluated, what parses and reductions remember, and the error
// record of the latest reduction.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "algebra/unitvalue.h"
#include "common/intern.h"
#include "core/settings.h"

struct database;
struct unitentry;

// A unit value kept compact (a unit value has 200 slots, a parse uses a
// few), so that remembering every definition of a large database costs
// little memory.
struct keptvalue {
  double factor;
  std::vector<unitname> numerator;
  std::vector<unitname> denominator;

  explicit keptvalue(const unitvalue *u);
  void restore(unitvalue *u) const {
    u->factor = factor;
    put(u->numerator, numerator);
    put(u->denominator, denominator);
  }

 private:
  static void put(unitname *product, const std::vector<unitname> &kept) {
    size_t n = kept.size();
    for (size_t i = 0; i < n; i++)
      product[i] = kept[i];
    product[n] = nullptr;
  }
};

// Runtime variables: units defined at the prompt, consulted before the
// database (whose units never begin with '_', as every variable does).
// The context owns the entries; their texts are in its pool.
struct variabletable {
  std::vector<unitentry *> entries;  // in the order first defined
  unsigned long changes = 0;         // counts every definition
};

// The variable named name, or null.
unitentry *findvariable(const variabletable &vars, std::string_view name);

struct evalcontext;
// The unit named exactly name: a variable of ctx, else the database's.
unitentry *findunit(const evalcontext &ctx, std::string_view name);

// The parameters of the function being evaluated; empty outside evaluation.
struct parambindings {
  int count;
  const char *const *names;
  unitvalue *const *values;
};

struct evalcontext {
  const database &db;
  lexersettings lex;

  // What '_' denotes, and whether it is set yet: the driver keeps it current.
  unitvalue last;
  int lastset = 0;

  // Where the lexer notes a character it skips: standard output when null.
  FILE *notes = nullptr;

  parambindings bindings = {0, nullptr, nullptr};

  variabletable variables;

  // The first name that the latest reduction could not resolve, or null
  // (interned).
  const char *unknownname = nullptr;

  // The parsed value of every definition text reduction has parsed
  // (reduce.cc): by content, and by address for the tables' own texts, one
  // map for each reading of '-' and '*'; valid while the database's change
  // count is parsedgeneration and that of the variables parsedvariables.
  std::unordered_map<std::string, keptvalue> parsedtexts;
  std::unordered_map<const char *, keptvalue> parsedentries[4];
  unsigned long parsedgeneration = 0;
  unsigned long parsedvariables = 0;
  // The reduced sum operands of the current outermost parse.
  std::unordered_map<std::string, keptvalue> reducedoperands;

  // Parses running and parser-held values alive, nested parses included.
  int parsedepth = 0;
  int livevalues = 0;

  // The names typed that the database's pool does not hold: the database
  // is only read, and names are compared by content, never by address.
  internpool names;

  evalcontext(const database &db, const lexersettings &lex);
  evalcontext(const evalcontext &) = delete;
  evalcontext &operator=(const evalcontext &) = delete;
  ~evalcontext();
};

// The one copy of a name for values of this context: the database's, or
// else the context's own.
const char *internname(evalcontext &ctx, std::string_view text);
