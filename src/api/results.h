// results.h: the storage behind the result and list records, and the
// classification of engine errors.
#pragma once

#include <string>
#include <vector>

#include "quorvex.h"
#include "algebra/unitvalue.h"
#include "output/session.h"

struct resultstore : quorvex_result {
  std::string linestext;
  std::string messagetext;
  std::string unknowntext;
  std::string havetext;
  std::string wanttext;
  std::vector<std::string> suggestiontexts;
  std::vector<double> valuelist;

  resultstore();
  // Points the record's fields at the texts; called once they are final.
  void publish();
};

struct liststore : quorvex_list {
  std::vector<std::string> nametexts;
  std::vector<std::string> definitiontexts;
  std::vector<const char *> namepointers;
  std::vector<const char *> definitionpointers;
  std::string linestext;
  std::string messagetext;

  liststore();
  void publish();
};

// The status of an engine error code.
quorvex_status statusof(int err);

// Fills the error fields of r from the failed parse or reduction of text
// (right after the failure, while the session's context still holds the
// unknown name).
void describefailure(const session &sess, resultstore *r, const char *text, bool inwant);

// The text as the program prepares a command-line expression: control
// characters as spaces, typographic operators as ASCII, blanks trimmed.
// False when it is not valid UTF-8.
bool preparetext(const char *text, std::string *prepared);
