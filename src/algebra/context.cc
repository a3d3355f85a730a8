// context.cc: the context of one use of the engine, and the current one.
#include "algebra/context.h"

#include "algebra/database.h"
#include "algebra/tables.h"

keptvalue::keptvalue(const unitvalue *u) : factor(u->factor) {
  for (int i = 0; u->numerator[i]; i++)
    numerator.push_back(u->numerator[i]);
  for (int i = 0; u->denominator[i]; i++)
    denominator.push_back(u->denominator[i]);
}

static void put(unitname *product, const std::vector<unitname> &kept) {
  size_t n = kept.size();
  for (size_t i = 0; i < n; i++)
    product[i] = kept[i];
  product[n] = nullptr;
}

void keptvalue::restore(unitvalue *u) const {
  u->factor = factor;
  put(u->numerator, numerator);
  put(u->denominator, denominator);
}

const char *internname(evalcontext &ctx, std::string_view text) {
  if (const char *found = findinterned(ctx.db.names, text))
    return found;
  return intern(ctx.names, text);
}

evalcontext::evalcontext(const database &base, const lexersettings &reading)
    : db(base), lex(reading) {
  resetunit(&last);
}

evalcontext::~evalcontext() {
  releaseunit(&last);
  for (unitentry *entry : variables.entries)
    delete entry;
}

unitentry *findvariable(const variabletable &vars, std::string_view name) {
  if (vars.entries.empty() || name.empty() || name[0] != '_')
    return nullptr;
  for (unitentry *entry : vars.entries)
    if (name == entry->name)
      return entry;
  return nullptr;
}

// Process-wide until every caller is handed a context: see context.h.
static evalcontext *chosen = nullptr;

evalcontext &currentcontext() {
  evalcontext *ctx = chosen;
  if (!ctx) {
    // The program's own context, over the program's own database; never
    // freed, as that database is not.
    static evalcontext *own = new evalcontext(owndatabase(), settings.lexer);
    ctx = own;
  }
  ctx->lex = settings.lexer;
  return *ctx;
}

void usecontext(evalcontext *ctx) {
  chosen = ctx;
}
