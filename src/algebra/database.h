// database.h: one database: the four name tables with their chains, the
// unit index, the name maxima, the count of changes, the functions an image
// has not defined yet, and the pool of the names its entries hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "algebra/tables.h"
#include "common/intern.h"

struct keptfunctions;

struct database {
  // The tables.  Walk order (chains in index order, each from its head;
  // unit lists in definition order) is what listings and the database
  // check see.
  unitentry *utab[HASHSIZE] = {};
  prefixentry *ptab[PREFIXTABSIZE] = {};
  funcentry *ftab[FUNCTABSIZE] = {};
  unitlistentry *firstunitlist = nullptr;
  unitlistentry *lastunitlist = nullptr;
  // The first bytes of the unit-list names, one bit each: most typed lines
  // begin with a digit and are no list.
  uint64_t listfirstbytes[4] = {};
  size_t unitnamemax = 0;
  size_t prefixnamemax = 0;

  // A hash index beside the chains: the chains keep the walk order, the
  // index finds a name in constant time however many units there are.
  // Kept at most half full.
  unitentry **unitindex = nullptr;
  size_t unitindexsize = 0;
  size_t unitcount = 0;
  bool unitindexowned = true;

  unsigned long generation = 0;

  // The functions of an image not defined yet (see setpendingfunctions):
  // the one part of a database made after loading, when a pending name is
  // first looked up.  Only the program's own database, read from an image,
  // has them; the library reads its files in full and never sets them.
  const char *const *pendingnames = nullptr;
  size_t pendingcount = 0;
  void (*pendingload)(database &) = nullptr;
  const char *pendingbytes = nullptr;  // the image's lines that pendingload reads
  size_t pendingsize = 0;
  bool handingover = false;
  // Set by a reading under the database check: redefinitions are reported.
  bool reportredefinitions = false;
  void (*definename)(database &, std::string_view) = nullptr;
  void (*defineall)(database &) = nullptr;
  unsigned long functionorder = 0;

  // The function lines kept while an image hands its definitions over
  // (database/functions.h), and how they are freed.
  keptfunctions *kept = nullptr;
  void (*freekept)(keptfunctions *) = nullptr;

  // Entries in [borrowedstart, borrowedend) belong to a mapped image, not
  // to the database, and are not freed with it.
  const char *borrowedstart = nullptr;
  const char *borrowedend = nullptr;

  internpool names;

  database() = default;
  database(const database &) = delete;
  database &operator=(const database &) = delete;
  ~database();
};
