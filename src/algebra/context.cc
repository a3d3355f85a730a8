// context.cc: the context of one use of the engine, and the current one.
#include "algebra/context.h"

#include "algebra/database.h"
#include "algebra/tables.h"

// Copies the name pointers, not their texts, up to the null that ends each product; the vectors
// omit that null and restore writes it back.
keptvalue::keptvalue(const unitvalue *u) : factor(u->factor) {
  for (int i = 0; u->numerator[i]; i++)
    numerator.push_back(u->numerator[i]);
  for (int i = 0; u->denominator[i]; i++)
    denominator.push_back(u->denominator[i]);
}

const char *internname(evalcontext &ctx, std::string_view text) {
  return intern(ctx.names, text, ctx.db.names);
}

evalcontext::evalcontext(const database &base, const lexersettings &reading)
    : db(base), lex(reading) {
  // Makes last a valid empty value, since the destructor releases it even if '_' was never set.
  resetunit(&last);
}

evalcontext::~evalcontext() {
  releaseunit(&last);
  for (unitentry *entry : variables.entries)
    delete entry;
}

unitentry *findvariable(const variabletable &vars, std::string_view name) {
  // A name such as "m" cannot be a variable, so ordinary lookups skip the linear scan below.
  if (vars.entries.empty() || name.empty() || name[0] != '_')
    return nullptr;
  for (unitentry *entry : vars.entries)
    if (name == entry->name)
      return entry;
  return nullptr;
}

unitentry *findunit(const evalcontext &ctx, std::string_view name) {
  if (unitentry *variable = findvariable(ctx.variables, name))
    return variable;
  return findunit(ctx.db, name);
}
