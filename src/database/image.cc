// image.cc: the database image.  The unit, prefix and unit-list entries, the
// strings they point at and the tables' heads are laid out for one fixed
// address, so that mapping the file there makes every pointer in it valid
// at once.  Functions and tables are few and hold containers, so their
// lines are kept and defined again; what the reading printed and set is
// kept as a list of events and replayed in order.
//
// Nothing in a mapped image is believed before it is checked: a checksum
// over all its bytes, then every offset, length and pointer against the
// bounds of the region it must lie in, so that a damaged image can only
// mean a fresh reading.  Whether an image belongs to this reading is told
// by its key: the program's build, the settings and files asked for, and
// the content of every file read.
#include "database/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "algebra/database.h"
#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "common/checksum.h"
#include "common/hash.h"
#include "database/functions.h"
#include "database/installedimage.h"
#include "database/reader.h"
#include "env/platform.h"
#include "env/textwidth.h"

// Defines the function and table lines of the image a database was loaded
// from, when first needed.
static void definefunctions(database &db);

namespace {

// Where every image is mapped: far from where the program, its heap, its
// stack and its libraries are put.
const uintptr_t IMAGEBASE = 0x3e5a00000000ull;
const char MAGIC[8] = {'Q', 'V', 'X', 'I', 'M', 'G', '4', '\0'};  // the layout's version

// The cache keeps this many images, at most this many bytes of them.
const size_t KEEPIMAGES = 8;
const size_t CACHEBUDGET = 8 * 1024 * 1024;

// The file: this header, then the regions it names, in this order, each
// starting at a multiple of 8, then an 8-byte checksum (common/hash.h) of
// every byte before it.
struct imageheader {
  char magic[8];
  uint64_t base, size;
  uint64_t units, unitcount;          // offset of the unit entries, their number
  uint64_t prefixes, prefixcount;
  uint64_t lists, listcount;
  uint64_t utabheads, ptabheads;      // offsets of the chain heads
  uint64_t index, indexsize;          // offset of the unit index, its slots
  uint64_t pendingnames, pendingcount;  // offset of the sorted function names
  uint64_t texts, textslength;        // every string, each ending in NUL
  uint64_t functions, functionslength;
  uint64_t events, eventslength;
  uint64_t key, keylength;
  uint64_t indexedunits, unitnamemax, prefixnamemax;
  uint64_t firstlist, lastlist;       // addresses
  uint64_t promptprefix;              // address of the text, or 0
  int64_t units_, prefixes_, funcs_;  // the counts of the banner
};

const size_t CHECKSUMSIZE = sizeof(uint64_t);

// One record of the function region: four numbers (kind, redefinition,
// line, file), then the name and the body, each after its length.
const size_t FUNCTIONNUMBERS = 4;

std::string hex(uint64_t n) {
  char text[24];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(n));
  return text;
}

// What identifies this build of the program: its build id, or else the hash
// of its executable.
const std::string &programidentity() {
  static std::string identity;  // process-wide: the program's own build, found once
  if (identity.empty()) {
    identity = programbuildid();
    uint64_t h;
    if (identity.empty())
      identity = hashfile("/proc/self/exe", 1u << 30, &h) ? "exe " + hex(h) : "unknown";
  }
  return identity;
}

// What the reading is of, before the files it read are known: the program,
// the settings that shape its messages, and the files asked for.
std::string basekey(const readcontext &rc, char *const *files) {
  // The layout of the records goes into the key too, though the build
  // already tells it.
  std::string key = "quorvex database image 3 " + std::to_string(sizeof(imageheader)) + " " +
                    std::to_string(sizeof(unitentry)) + " " + std::to_string(sizeof(prefixentry)) +
                    " " + std::to_string(sizeof(unitlistentry)) + " " +
                    std::to_string(HASHSIZE) + " " + std::to_string(PREFIXTABSIZE) + "\n";
  key += "build " + programidentity() + "\n";
  key += std::string(progname) + "\n" + localename + "\n";
  key += std::to_string(utf8active) + " " + std::to_string(rc.check) + " " +
         std::to_string(rc.quiet) + "\n";
  for (int i = 0; files[i]; i++)
    key += std::string("L ") + files[i] + "\n";
  return key;
}

// One file's line of the key: its name, the hash and size of its content,
// and the stamp that may stand for that content, or "-".
std::string fileline(const fileread &f) {
  return "F " + f.path + "\t" + hex(f.hash) + " " + std::to_string(f.size) + " " +
         (f.stamp.empty() ? "-" : f.stamp) + "\n";
}

// The whole key: the base, then each file read, then each environment
// variable looked at with what it held.
std::string fullkey(const std::string &base, const readlog &log) {
  std::string key = base;
  for (const fileread &f : log.files)
    key += fileline(f);
  for (size_t i = 0; i < log.environment.size(); i++)
    key += "E " + log.environment[i].first + "\t" + (log.environmentset[i] ? "1" : "0") +
           log.environment[i].second + "\n";
  return key;
}

// A variable as the reading sees it: in its own environment when it has
// one, else in the process's.
const char *environmentvalue(const std::map<std::string, std::string> *environment,
                             const std::string &name) {
  if (!environment)
    return getenv(name.c_str());
  auto found = environment->find(name);
  return found == environment->end() ? nullptr : found->second.c_str();
}

// Whether the key stored in an image holds for this run: the same base,
// every file still holding the content hashed (its stamp, when the image
// has one, standing for that content), every variable the same.  When a
// file without a stamp was hashed and its stamp may now stand for it,
// *better is the key with that stamp in; otherwise it is left empty.  The
// variables are those of environment, or the process's when it is null.
bool keyholds(const std::string &stored, const std::string &base,
              const std::map<std::string, std::string> *environment, std::string *better) {
  if (stored.compare(0, base.size(), base) != 0)
    return false;
  std::string improved = base;
  bool gained = false;
  size_t at = base.size();
  while (at < stored.size()) {
    size_t end = stored.find('\n', at);
    if (end == std::string::npos)
      return false;
    std::string line = stored.substr(at, end - at);
    at = end + 1;
    size_t tab = line.find('\t');
    if (tab == std::string::npos || line.size() < 2 || line[1] != ' ')
      return false;
    std::string name = line.substr(2, tab - 2);
    std::string rest = line.substr(tab + 1);
    if (line[0] == 'F') {
      // "HASH SIZE STAMP"
      size_t space = rest.find(' ');
      size_t space2 = space == std::string::npos ? space : rest.find(' ', space + 1);
      if (space2 == std::string::npos)
        return false;
      std::string stamp = rest.substr(space2 + 1);
      std::string now;
      if (stamp != "-" && filestamp(name.c_str(), &now) && now == stamp) {
        improved += line + "\n";
        continue;
      }
      uint64_t h;
      std::string safe;
      if (!hashfile(name.c_str(), MAXFILEBYTES, &h, &safe) || hex(h) != rest.substr(0, space))
        return false;
      gained |= !safe.empty();
      improved += line.substr(0, line.size() - stamp.size()) + (safe.empty() ? stamp : safe) + "\n";
    } else if (line[0] == 'E') {
      improved += line + "\n";
      const char *value = environmentvalue(environment, name);
      if (rest.empty() || (rest[0] == '1') != (value != nullptr) ||
          rest.compare(1, std::string::npos, value ? value : "") != 0)
        return false;
    } else {
      return false;
    }
  }
  if (gained)
    *better = improved;
  return true;
}

// Where the image of base lives, in the folder dir.
std::string imagepath(const std::string &dir, const std::string &base) {
  return dir + "/database-" + hex(hashbytes(base.data(), base.size())) + ".image";
}

// The error stream of a recorded reading: each message goes to the
// reading's error stream at once and into the log of events.
struct recorder {
  readlog *log;
  FILE *errors;
};

ssize_t recordwrite(void *cookie, const char *data, size_t size) {
  recorder *r = static_cast<recorder *>(cookie);
  recordevent(r->log, 'E', std::string(data, size));
  fwrite(data, 1, size, r->errors);
  return static_cast<ssize_t>(size);
}

uint64_t align8(uint64_t n) {
  return (n + 7) & ~uint64_t{7};
}

// The entries of the tables in walk order: the units chain by chain, the
// prefixes likewise, the unit lists in definition order.  Each entry's next
// is the entry after it in the same chain, so each goes to the slot after
// the one before.
struct tablewalk {
  std::vector<const unitentry *> units;
  std::vector<const prefixentry *> prefixes;
  std::vector<const unitlistentry *> lists;
  size_t unitchainstart[HASHSIZE];
  size_t prefixchainstart[PREFIXTABSIZE];
};

void walktables(const database &db, tablewalk *w) {
  for (int i = 0; i < HASHSIZE; i++) {
    w->unitchainstart[i] = w->units.size();
    for (const unitentry *e = db.utab[i]; e; e = e->next)
      w->units.push_back(e);
  }
  for (int i = 0; i < PREFIXTABSIZE; i++) {
    w->prefixchainstart[i] = w->prefixes.size();
    for (const prefixentry *e = db.ptab[i]; e; e = e->next)
      w->prefixes.push_back(e);
  }
  for (const unitlistentry *e = db.firstunitlist; e; e = e->next)
    w->lists.push_back(e);
}

// Places every text in the text region, in the order they are visited: each
// text once per visit, but the file names (few, shared by many entries)
// once each.
struct textplacer {
  uint64_t start;  // the region's offset
  uint64_t length = 0;
  std::unordered_map<const char *, uint64_t> files;

  uint64_t text(const char *s) {
    if (!s)
      return 0;
    uint64_t at = start + length;
    size_t n = strlen(s) + 1;
    length += n;
    return IMAGEBASE + at;
  }
  uint64_t file(const char *s) {
    if (!s)
      return 0;
    auto found = files.find(s);
    if (found != files.end())
      return found->second;
    uint64_t address = text(s);
    files[s] = address;
    return address;
  }
};

// The image's function lines and events, and the sorted names those lines
// define.
struct extras {
  std::vector<std::string> names;
};

// Visits every text in the one order of the text region.  Entry fields come
// back through the callbacks, which are called in the same order as the
// texts are placed.
template <class visitor>
void visittexts(const tablewalk &w, const readlog &log, const extras &x, textplacer &t,
                visitor &&v) {
  for (const unitentry *e : w.units) {
    uint64_t name = t.text(e->name), definition = t.text(e->definition), file = t.file(e->file);
    v.unit(e, name, definition, file);
  }
  for (const prefixentry *e : w.prefixes) {
    uint64_t name = t.text(e->name), definition = t.text(e->definition), file = t.file(e->file);
    v.prefix(e, name, definition, file);
  }
  for (const unitlistentry *e : w.lists) {
    uint64_t name = t.text(e->name), definition = t.text(e->definition), file = t.file(e->file);
    v.list(e, name, definition, file);
  }
  v.prompt(t.text(log.promptprefix.empty() ? nullptr : log.promptprefix.c_str()));
  for (const std::string &name : x.names)
    v.pendingname(t.text(name.c_str()));
  for (const functionline &f : log.functions)
    v.functionfile(t.file(f.file));
}

// A visitor that keeps nothing: the first pass only measures.
struct ignoretexts {
  void unit(const unitentry *, uint64_t, uint64_t, uint64_t) {}
  void prefix(const prefixentry *, uint64_t, uint64_t, uint64_t) {}
  void list(const unitlistentry *, uint64_t, uint64_t, uint64_t) {}
  void prompt(uint64_t) {}
  void pendingname(uint64_t) {}
  void functionfile(uint64_t) {}
};

// The second pass keeps the addresses the entries need, in compact arrays.
struct keeptexts {
  std::vector<uint64_t> fields;  // three per entry, units then prefixes then lists
  uint64_t promptaddress = 0;
  std::vector<uint64_t> names, functionfiles;
  void unit(const unitentry *, uint64_t a, uint64_t b, uint64_t c) { add(a, b, c); }
  void prefix(const prefixentry *, uint64_t a, uint64_t b, uint64_t c) { add(a, b, c); }
  void list(const unitlistentry *, uint64_t a, uint64_t b, uint64_t c) { add(a, b, c); }
  void prompt(uint64_t a) { promptaddress = a; }
  void pendingname(uint64_t a) { names.push_back(a); }
  void functionfile(uint64_t a) { functionfiles.push_back(a); }
  void add(uint64_t a, uint64_t b, uint64_t c) {
    fields.push_back(a);
    fields.push_back(b);
    fields.push_back(c);
  }
};

// Writes bytes to the file and to the checksum.
struct imagestream {
  atomicfile *out;
  streamcheck sum;
  uint64_t written = 0;
  void put(const void *data, size_t size) {
    atomicwrite(out, data, size);
    sum.update(data, size);
    written += size;
  }
  void number(uint64_t n) { put(&n, sizeof n); }
  void padto(uint64_t offset) {
    static const char zeros[8] = {};
    while (written < offset)
      put(zeros, std::min<uint64_t>(sizeof zeros, offset - written));
  }
};

template <class entry>
entry zeroed() {
  entry e;
  memset(&e, 0, sizeof e);
  return e;
}

// Writes the image of the tables as they are after the reading to path;
// false when it could not be written.  Memory: the lists of entries and the
// addresses of their texts, never a copy of the image.  signals: whether
// the writing may set the signal dispositions that keep a file-size limit
// or an ending signal from costing more than the image.
bool writeimage(const database &db, const std::string &path, const std::string &key,
                const readlog &log, int units, int prefixes, int functions, bool signals) {
  tablewalk w;
  walktables(db, &w);
  extras x;
  for (const functionline &f : log.functions)
    x.names.push_back(f.name.substr(0, f.name.find_first_of("([")));
  std::sort(x.names.begin(), x.names.end());
  x.names.erase(std::unique(x.names.begin(), x.names.end()), x.names.end());
  tablestate state = savetablestate(db);

  imageheader h = zeroed<imageheader>();
  memcpy(h.magic, MAGIC, sizeof MAGIC);
  h.base = IMAGEBASE;
  uint64_t at = align8(sizeof h);
  h.units = at;
  h.unitcount = w.units.size();
  at = align8(at + h.unitcount * sizeof(unitentry));
  h.prefixes = at;
  h.prefixcount = w.prefixes.size();
  at = align8(at + h.prefixcount * sizeof(prefixentry));
  h.lists = at;
  h.listcount = w.lists.size();
  at = align8(at + h.listcount * sizeof(unitlistentry));
  h.utabheads = at;
  at += sizeof db.utab;
  h.ptabheads = at;
  at += sizeof db.ptab;
  h.index = at;
  h.indexsize = state.indexsize;
  at += h.indexsize * sizeof(unitentry *);
  h.pendingnames = at;
  h.pendingcount = x.names.size();
  at += h.pendingcount * sizeof(char *);
  h.texts = at;
  textplacer measure;
  measure.start = at;
  visittexts(w, log, x, measure, ignoretexts{});
  h.textslength = measure.length;
  at = align8(at + h.textslength);
  h.functions = at;
  for (const functionline &f : log.functions)
    h.functionslength += (FUNCTIONNUMBERS + 2) * 8 + f.name.size() + f.body.size();
  at = align8(at + h.functionslength);
  h.events = at;
  h.eventslength = log.events.size();
  at = align8(at + h.eventslength);
  h.key = at;
  h.keylength = key.size();
  at = align8(at + h.keylength);
  h.size = at + CHECKSUMSIZE;
  h.indexedunits = state.unitcount;
  h.unitnamemax = state.unitnamemax;
  h.prefixnamemax = state.prefixnamemax;
  h.units_ = units;
  h.prefixes_ = prefixes;
  h.funcs_ = functions;

  keeptexts kept;
  textplacer placed;
  placed.start = h.texts;
  visittexts(w, log, x, placed, kept);
  h.promptprefix = kept.promptaddress;
  // Where each unit went, for the index.
  std::vector<std::pair<const unitentry *, uint64_t>> unitslots;
  unitslots.reserve(w.units.size());
  for (size_t i = 0; i < w.units.size(); i++)
    unitslots.emplace_back(w.units[i], IMAGEBASE + h.units + i * sizeof(unitentry));
  std::sort(unitslots.begin(), unitslots.end());
  auto unitaddress = [&](const unitentry *e) -> uint64_t {
    if (!e)
      return 0;
    auto found = std::lower_bound(unitslots.begin(), unitslots.end(),
                                  std::make_pair(e, uint64_t{0}));
    return found != unitslots.end() && found->first == e ? found->second : 0;
  };
  auto listaddress = [&](size_t i) { return IMAGEBASE + h.lists + i * sizeof(unitlistentry); };
  h.firstlist = w.lists.empty() ? 0 : listaddress(0);
  h.lastlist = 0;
  for (size_t i = 0; i < w.lists.size(); i++)
    if (w.lists[i] == state.lastlist)
      h.lastlist = listaddress(i);

  std::unordered_map<const char *, bool> filedone;
  filedone.reserve(placed.files.size());
  // The file is closed, and removed unless it was finished, however this
  // ends.
  struct closer {
    atomicfile file;
    bool open = false, finished = false;
    ~closer() {
      if (open && !finished)
        atomicclose(&file, false);
    }
  };
  std::unique_ptr<closer> guard(new closer);
  atomicfile *file = &guard->file;
  if (!atomicopen(file, path, signals))
    return false;
  guard->open = true;
  imagestream out{file, streamcheck(), 0};
  out.put(&h, sizeof h);
  size_t field = 0;
  for (size_t i = 0; i < w.units.size(); i++) {
    out.padto(h.units + i * sizeof(unitentry));
    unitentry e = zeroed<unitentry>();
    e.name = reinterpret_cast<const char *>(kept.fields[field++]);
    e.definition = reinterpret_cast<const char *>(kept.fields[field++]);
    e.file = reinterpret_cast<const char *>(kept.fields[field++]);
    e.line = w.units[i]->line;
    e.next = w.units[i]->next ? reinterpret_cast<unitentry *>(IMAGEBASE + h.units +
                                                              (i + 1) * sizeof(unitentry))
                              : nullptr;
    out.put(&e, sizeof e);
  }
  for (size_t i = 0; i < w.prefixes.size(); i++) {
    out.padto(h.prefixes + i * sizeof(prefixentry));
    prefixentry e = zeroed<prefixentry>();
    e.length = w.prefixes[i]->length;
    e.name = reinterpret_cast<const char *>(kept.fields[field++]);
    e.definition = reinterpret_cast<const char *>(kept.fields[field++]);
    e.file = reinterpret_cast<const char *>(kept.fields[field++]);
    e.line = w.prefixes[i]->line;
    e.next = w.prefixes[i]->next
                 ? reinterpret_cast<prefixentry *>(IMAGEBASE + h.prefixes +
                                                   (i + 1) * sizeof(prefixentry))
                 : nullptr;
    out.put(&e, sizeof e);
  }
  for (size_t i = 0; i < w.lists.size(); i++) {
    out.padto(h.lists + i * sizeof(unitlistentry));
    unitlistentry e = zeroed<unitlistentry>();
    e.name = reinterpret_cast<const char *>(kept.fields[field++]);
    e.definition = reinterpret_cast<const char *>(kept.fields[field++]);
    e.file = reinterpret_cast<const char *>(kept.fields[field++]);
    e.line = w.lists[i]->line;
    e.next = w.lists[i]->next ? reinterpret_cast<unitlistentry *>(listaddress(i + 1)) : nullptr;
    out.put(&e, sizeof e);
  }
  out.padto(h.utabheads);
  for (int i = 0; i < HASHSIZE; i++)
    out.number(db.utab[i] ? IMAGEBASE + h.units + w.unitchainstart[i] * sizeof(unitentry) : 0);
  for (int i = 0; i < PREFIXTABSIZE; i++)
    out.number(db.ptab[i] ? IMAGEBASE + h.prefixes + w.prefixchainstart[i] * sizeof(prefixentry)
                       : 0);
  for (size_t i = 0; i < state.indexsize; i++)
    out.number(unitaddress(state.index[i]));
  for (uint64_t name : kept.names)
    out.number(name);
  // The texts, in the order they were placed.
  auto puttext = [&](const char *s) {
    if (s)
      out.put(s, strlen(s) + 1);
  };
  auto putfile = [&](const char *s) {
    if (s && !filedone[s]) {
      filedone[s] = true;
      puttext(s);
    }
  };
  for (const unitentry *e : w.units) {
    puttext(e->name);
    puttext(e->definition);
    putfile(e->file);
  }
  for (const prefixentry *e : w.prefixes) {
    puttext(e->name);
    puttext(e->definition);
    putfile(e->file);
  }
  for (const unitlistentry *e : w.lists) {
    puttext(e->name);
    puttext(e->definition);
    putfile(e->file);
  }
  puttext(log.promptprefix.empty() ? nullptr : log.promptprefix.c_str());
  for (const std::string &name : x.names)
    puttext(name.c_str());
  for (const functionline &f : log.functions)
    putfile(f.file);
  out.padto(h.functions);
  for (size_t i = 0; i < log.functions.size(); i++) {
    const functionline &f = log.functions[i];
    out.number(static_cast<uint64_t>(f.kind));
    out.number(static_cast<uint64_t>(static_cast<int64_t>(f.redefine)));
    out.number(static_cast<uint64_t>(static_cast<int64_t>(f.line)));
    out.number(kept.functionfiles[i]);
    out.number(f.name.size());
    out.put(f.name.data(), f.name.size());
    out.number(f.body.size());
    out.put(f.body.data(), f.body.size());
  }
  out.padto(h.events);
  out.put(log.events.data(), log.events.size());
  out.padto(h.key);
  out.put(key.data(), key.size());
  out.padto(h.size - CHECKSUMSIZE);
  uint64_t sum = out.sum.final();
  atomicwrite(file, &sum, sizeof sum);
  guard->finished = true;
  return atomicclose(file, out.written + CHECKSUMSIZE == h.size);
}

// The bounds an image is checked against.
struct imagebounds {
  const char *start;
  uint64_t size;  // without the checksum

  // [offset, offset + length) lies in the image, with no overflow.
  bool holds(uint64_t offset, uint64_t length) const {
    return offset <= size && length <= size - offset;
  }
  // The same for count records of recordsize bytes, at a multiple of 8.
  bool holdsarray(uint64_t offset, uint64_t count, uint64_t recordsize) const {
    return offset % 8 == 0 && count <= size / recordsize && holds(offset, count * recordsize);
  }
};

// A condition as a number, for checks combined without branches.
inline uint64_t bit(bool condition) {
  return condition;
}

// The inverse of an odd number modulo 2^64 (Newton's iteration: each
// step doubles the bits that are right).
constexpr uint64_t oddinverse(uint64_t odd) {
  uint64_t x = odd;
  for (int i = 0; i < 5; i++)
    x *= 2 - odd * x;
  return x;
}

constexpr int trailingzeros(uint64_t n) {
  int k = 0;
  while (n % 2 == 0) {
    n /= 2;
    k++;
  }
  return k;
}

// Pointers into one region of records of one kind: null, or the address
// of one record.  With size = odd * 2^k, an offset that is q whole records
// becomes q when multiplied by the inverse of odd and rotated right by k,
// and any other offset becomes a number above every record count the
// region can have (count * size cannot pass 2^64), so one compare checks
// both the range and the alignment.
template <class entry>
struct recordregion {
  static constexpr int shift = trailingzeros(sizeof(entry));
  static constexpr uint64_t inverse = oddinverse(sizeof(entry) >> shift);
  uint64_t low, count;
  // The record number of an address; count or more for anything else.
  uint64_t number(uint64_t address) const {
    uint64_t x = (address - low) * inverse;
    return shift ? (x >> shift) | (x << (64 - shift)) : x;
  }
  // Without branches: the index is half empty, at random.
  bool holds(uint64_t address) const {
    return bit(address == 0) | bit(number(address) < count);
  }
};

uint64_t addressof(const void *p) {
  return reinterpret_cast<uint64_t>(p);
}

// The unit entries: name and definition in the texts, the file null or in
// the texts, next null or the entry right after it (chains are laid out in
// order, so that none can loop or lead elsewhere).  The text offsets are
// gathered by their maximum; everything comes in as plain numbers, so the
// loop keeps them in registers.
__attribute__((noinline)) bool unitentriessound(const unitentry *u, uint64_t count, uint64_t textlow, uint64_t textslength) {
  if (count == 0)
    return true;
  uint64_t textmax = 0, bad = 0;
  uint64_t after = addressof(u) + sizeof(unitentry);  // the address of u[i + 1]
  for (const unitentry *end = u + count; u != end; u++, after += sizeof(unitentry)) {
    uint64_t next = addressof(u->next), file = addressof(u->file);
    textmax = std::max(textmax, std::max(addressof(u->name) - textlow,
                                         addressof(u->definition) - textlow));
    textmax = std::max(textmax, file ? file - textlow : 0);
    bad |= bit(next != 0) & bit(next != after);
  }
  return !bad && textmax < textslength && u[-1].next == nullptr;
}

// Slots that must each be null or a record of region: the number of set
// slots, or more than count slots when one is not a record.  Null gives a
// record number of at least the count (no region starts within its size of
// 2^64), so counting valid and set slots apart checks every slot.
template <class entry>
__attribute__((noinline)) uint64_t setslots(const uint64_t *slot, uint64_t count, recordregion<entry> region) {
  uint64_t valid = 0, set = 0;
  for (const uint64_t *end = slot + count; slot != end; slot++) {
    valid += bit(region.number(*slot) < region.count);
    set += bit(*slot != 0);
  }
  return valid == set ? set : count + 1;
}

// Checks a whole image mapped at IMAGEBASE: the checksum, then every part
// the program will use.  Nothing of the image is used unless this holds.
bool imagesound(const char *start, uint64_t filesize, imageheader *out) {
  if (filesize < sizeof(imageheader) + CHECKSUMSIZE || filesize % 8 != 0)
    return false;
  imagebounds b{start, filesize - CHECKSUMSIZE};
  uint64_t stored;
  memcpy(&stored, start + b.size, sizeof stored);
  if (checkbytes(start, b.size) != stored)
    return false;
  imageheader h;
  memcpy(&h, start, sizeof h);
  if (memcmp(h.magic, MAGIC, sizeof MAGIC) != 0 || h.base != IMAGEBASE || h.size != filesize)
    return false;
  if (!b.holdsarray(h.units, h.unitcount, sizeof(unitentry)) ||
      !b.holdsarray(h.prefixes, h.prefixcount, sizeof(prefixentry)) ||
      !b.holdsarray(h.lists, h.listcount, sizeof(unitlistentry)) ||
      !b.holdsarray(h.utabheads, HASHSIZE, sizeof(uint64_t)) ||
      !b.holdsarray(h.ptabheads, PREFIXTABSIZE, sizeof(uint64_t)) ||
      !b.holdsarray(h.index, h.indexsize, sizeof(uint64_t)) ||
      !b.holdsarray(h.pendingnames, h.pendingcount, sizeof(uint64_t)) ||
      !b.holds(h.texts, h.textslength) || !b.holds(h.functions, h.functionslength) ||
      !b.holds(h.events, h.eventslength) || !b.holds(h.key, h.keylength))
    return false;
  // Every text ends within the text region: its last byte is a NUL.
  if (h.textslength && start[h.texts + h.textslength - 1] != '\0')
    return false;
  uint64_t textlow = IMAGEBASE + h.texts;
  auto istext = [&](uint64_t a) { return a - textlow < h.textslength; };
  auto isoptionaltext = [&](uint64_t a) { return a == 0 || istext(a); };
  recordregion<unitentry> units{IMAGEBASE + h.units, h.unitcount};
  recordregion<prefixentry> prefixes{IMAGEBASE + h.prefixes, h.prefixcount};
  recordregion<unitlistentry> lists{IMAGEBASE + h.lists, h.listcount};

  // Each entry's next is null or the entry right after it: chains are laid
  // out in order, so that none can loop or lead elsewhere.
  if (!unitentriessound(reinterpret_cast<const unitentry *>(start + h.units), h.unitcount,
                        textlow, h.textslength))
    return false;
  // The same for prefixes and unit lists, which are few.
  uint64_t bad = 0;
  const prefixentry *p = reinterpret_cast<const prefixentry *>(start + h.prefixes);
  for (uint64_t i = 0; i < h.prefixcount && !bad; i++) {
    uint64_t next = addressof(p[i].next);
    bad |= !istext(addressof(p[i].name)) || !istext(addressof(p[i].definition)) ||
           !isoptionaltext(addressof(p[i].file)) ||
           (next != 0 && (next != addressof(p + i + 1) || i + 1 == h.prefixcount)) ||
           p[i].length < 0 || strlen(p[i].name) != static_cast<size_t>(p[i].length);
  }
  const unitlistentry *l = reinterpret_cast<const unitlistentry *>(start + h.lists);
  for (uint64_t i = 0; i < h.listcount && !bad; i++) {
    uint64_t next = addressof(l[i].next);
    bad |= !istext(addressof(l[i].name)) || !istext(addressof(l[i].definition)) ||
           !isoptionaltext(addressof(l[i].file)) ||
           (next != 0 && (next != addressof(l + i + 1) || i + 1 == h.listcount));
  }
  if (bad)
    return false;
  if (setslots(reinterpret_cast<const uint64_t *>(start + h.utabheads), HASHSIZE, units) >
          HASHSIZE ||
      setslots(reinterpret_cast<const uint64_t *>(start + h.ptabheads), PREFIXTABSIZE,
               prefixes) > PREFIXTABSIZE)
    return false;
  // The index: a power of two of slots, as many filled as it counts, at
  // most half of them, so that every probe meets an empty slot and growing
  // keeps that so.
  if (bad || (h.indexsize & (h.indexsize - 1)) != 0 || h.indexedunits > h.indexsize / 2)
    return false;
  if (setslots(reinterpret_cast<const uint64_t *>(start + h.index), h.indexsize, units) !=
      h.indexedunits)
    return false;
  // The unit lists: the first record heads the chain, the last ends it.
  if (!lists.holds(h.firstlist) || !lists.holds(h.lastlist) ||
      (h.firstlist == 0) != (h.listcount == 0) || (h.firstlist && h.firstlist != lists.low) ||
      (h.lastlist == 0) != (h.firstlist == 0) ||
      (h.lastlist && reinterpret_cast<const unitlistentry *>(h.lastlist)->next != nullptr))
    return false;
  if (!isoptionaltext(h.promptprefix))
    return false;
  // The function names, sorted, for the search that tells whether a name
  // is pending.
  const uint64_t *names = reinterpret_cast<const uint64_t *>(start + h.pendingnames);
  for (uint64_t i = 0; i < h.pendingcount; i++)
    if (!istext(names[i]) ||
        (i > 0 && strcmp(reinterpret_cast<const char *>(names[i - 1]),
                         reinterpret_cast<const char *>(names[i])) >= 0))
      return false;
  // The function lines: whole records with lengths within what is left.
  for (const char *q = start + h.functions, *end = q + h.functionslength; q < end;) {
    uint64_t n[FUNCTIONNUMBERS + 1];
    if (static_cast<uint64_t>(end - q) < sizeof n)
      return false;
    memcpy(n, q, sizeof n);
    q += sizeof n;
    if ((n[0] != 'f' && n[0] != 't') || !isoptionaltext(n[3]) ||
        n[FUNCTIONNUMBERS] > static_cast<uint64_t>(end - q))
      return false;
    // A line the reader handed on: a table's name holds '[', a function's
    // '(' and no '['; neither name nor body holds a NUL.
    const char *name = q;
    size_t namelength = n[FUNCTIONNUMBERS];
    bool table = memchr(name, '[', namelength) != nullptr;
    if (table != (n[0] == 't') || (!table && !memchr(name, '(', namelength)) ||
        memchr(name, '\0', namelength))
      return false;
    q += namelength;
    uint64_t bodylength;
    if (static_cast<uint64_t>(end - q) < sizeof bodylength)
      return false;
    memcpy(&bodylength, q, sizeof bodylength);
    q += sizeof bodylength;
    if (bodylength > static_cast<uint64_t>(end - q) || memchr(q, '\0', bodylength))
      return false;
    q += bodylength;
  }
  // The events: a tag, a 4-byte length, the text.
  for (const char *q = start + h.events, *end = q + h.eventslength; q < end;) {
    char tag = *q++;
    uint32_t length;
    if (static_cast<uint64_t>(end - q) < sizeof length)
      return false;
    memcpy(&length, q, sizeof length);
    q += sizeof length;
    if (length > static_cast<uint64_t>(end - q) ||
        (tag != 'E' && tag != 'M' && tag != 'S') || (tag == 'S' && !memchr(q, '\0', length)))
      return false;
    q += length;
  }
  if (h.units_ < 0 || h.units_ > INT32_MAX || h.prefixes_ < 0 || h.prefixes_ > INT32_MAX ||
      h.funcs_ < 0 || h.funcs_ > INT32_MAX)
    return false;
  *out = h;
  return true;
}

// Writes the checked image at start again with key in place of its own:
// the key is the last region, so everything before it stays as it is.
void rewritekey(const std::string &path, const char *start, const imageheader &h,
                const std::string &key, bool signals) {
  imageheader changed = h;
  changed.keylength = key.size();
  changed.size = align8(h.key + key.size()) + CHECKSUMSIZE;
  std::unique_ptr<atomicfile> owned(new atomicfile);
  atomicfile *file = owned.get();
  if (!atomicopen(file, path, signals))
    return;
  imagestream out{file, streamcheck(), 0};
  out.put(&changed, sizeof changed);
  out.put(start + sizeof changed, h.key - sizeof changed);
  out.put(key.data(), key.size());
  out.padto(changed.size - CHECKSUMSIZE);
  uint64_t sum = out.sum.final();
  atomicwrite(file, &sum, sizeof sum);
  atomicclose(file, out.written + CHECKSUMSIZE == changed.size);
}

// Runs write with running out of memory costing what it writes, never the
// answer: allocation failures throw instead of ending the program.  Inside
// a host program (embedded) the new handler, which is the host's, is left
// alone, and the writer's own file guard removes what it wrote.
template <class writer>
void withoutmemoryexit(bool embedded, writer &&write) {
  std::new_handler handler = embedded ? nullptr : std::set_new_handler(nullptr);
  try {
    write();
  } catch (const std::bad_alloc &) {
    if (!embedded)
      removetemporaryfile();
  }
  if (!embedded)
    std::set_new_handler(handler);
}

// Whether an image may be written at all.  Inside a host program no signal
// disposition is changed, so a file-size limit, whose signal would end the
// host, means no image.
bool maywrite(bool embedded) {
  return !embedded || !filesizelimited();
}

// Puts a checked image in place of a reading.
// What the reading printed and set goes where rc says, its messages to
// errors.
void installimage(database &db, readcontext &rc, FILE *errors, const char *start,
                  const imageheader &h, int *units, int *prefixes, int *functions) {
  memcpy(db.utab, start + h.utabheads, sizeof db.utab);
  memcpy(db.ptab, start + h.ptabheads, sizeof db.ptab);
  if (rc.check)
    db.reportredefinitions = true;  // for the functions made later, as a reading would
  restoretablestate(db, tablestate{reinterpret_cast<unitentry **>(IMAGEBASE + h.index), h.indexsize,
                               h.indexedunits, h.unitnamemax, h.prefixnamemax,
                               reinterpret_cast<unitlistentry *>(h.firstlist),
                               reinterpret_cast<unitlistentry *>(h.lastlist)},
                    false);
  rc.promptprefix = h.promptprefix ? reinterpret_cast<const char *>(h.promptprefix) : "";

  // What the reading printed and set, in its order.
  for (const char *p = start + h.events, *end = p + h.eventslength; p < end;) {
    char tag = *p++;
    uint32_t len;
    memcpy(&len, p, sizeof len);
    p += sizeof len;
    const char *text = p;
    p += len;
    if (tag == 'E') {
      fwrite(text, 1, len, errors);
    } else if (tag == 'M') {
      fprintf(rc.messages ? rc.messages : stdout, "%.*s\n", static_cast<int>(len), text);
      if (rc.log)
        fprintf(rc.log, "%.*s\n", static_cast<int>(len), text);
    } else if (tag == 'S') {
      std::string name(text);
      std::string value(text + name.size() + 1, len - name.size() - 1);
      if (rc.environment)
        rc.environment->emplace(name, value);  // as setenv without overwriting
      else
        setenv(name.c_str(), value.c_str(), 0);
    }
  }
  // The functions and tables are defined again, in their order and
  // silently, when first needed; their names say when.
  db.pendingbytes = start + h.functions;
  db.pendingsize = h.functionslength;
  db.borrowedstart = start;
  db.borrowedend = start + h.size;
  setpendingfunctions(db, reinterpret_cast<const char *const *>(IMAGEBASE + h.pendingnames),
                      h.pendingcount, definefunctions);
  *units += static_cast<int>(h.units_);
  *prefixes += static_cast<int>(h.prefixes_);
  *functions += static_cast<int>(h.funcs_);
}

// Puts the installation's image of the reading of files in its place, when
// there is one that is sound and whose key holds; false, with nothing
// changed, when not.  The image is never rewritten: its key keeps no stamp,
// so the content of the data file is compared at every start.
bool useinstalledimage(database &db, readcontext &rc, FILE *errors, char *const *files,
                       const std::string &base, int *units, int *prefixes, int *functions) {
  std::string dir = installedimagefolder(files);
  if (dir.empty())
    return false;
  void *mapped = nullptr;
  size_t size = 0;
  if (mapinstalledfileat(imagepath(dir, base).c_str(), IMAGEBASE, &mapped, &size) != MAP_DONE)
    return false;
  const char *start = static_cast<const char *>(mapped);
  imageheader h;
  std::string ignored;
  if (imagesound(start, size, &h) &&
      keyholds(std::string(start + h.key, h.keylength), base, rc.environment, &ignored)) {
    installimage(db, rc, errors, start, h, units, prefixes, functions);
    return true;
  }
  unmapfile(mapped, size);
  return false;
}

uint64_t getnumber(const char *&p) {
  uint64_t n;
  memcpy(&n, p, sizeof n);
  p += sizeof n;
  return n;
}

}  // namespace

static void definefunctions(database &db) {
  for (const char *p = db.pendingbytes, *end = p + db.pendingsize; p < end;) {
    char kind = static_cast<char>(getnumber(p));
    int redefine = static_cast<int>(getnumber(p));
    int line = static_cast<int>(getnumber(p));
    const char *file = reinterpret_cast<const char *>(getnumber(p));
    uint64_t namelength = getnumber(p);  // before p is read: argument order is unspecified
    std::string name(p, namelength);
    p += namelength;
    uint64_t bodylength = getnumber(p);
    std::string body(p, bodylength);
    p += bodylength;
    int ignored = 0;
    if (kind == 't')
      newtable(db, &name[0], &body[0], &ignored, line, file, nullptr, redefine);
    else
      newfunction(db, &name[0], &body[0], &ignored, line, file, nullptr, redefine);
  }
}

bool loadimagebytes(database &db, const char *bytes, size_t size, bool fixchecksum, int *units,
                    int *prefixes, int *functions) {
  // One image is mapped at a time, at the one address: process-wide.
  static void *mapping = nullptr;
  static size_t mapped = 0;
  if (mapping)
    unmapfile(mapping, mapped);
  mapping = nullptr;
  if (size < CHECKSUMSIZE)
    return false;
  void *at = mapanonymousat(IMAGEBASE, size);
  if (!at)
    return false;
  mapping = at;
  mapped = size;
  char *start = static_cast<char *>(at);
  memcpy(start, bytes, size);
  if (fixchecksum) {
    uint64_t sum = checkbytes(start, size - CHECKSUMSIZE);
    memcpy(start + size - CHECKSUMSIZE, &sum, sizeof sum);
  }
  imageheader h;
  if (!imagesound(start, size, &h))
    return false;
  readcontext rc;
  installimage(db, rc, stderr, start, h, units, prefixes, functions);
  return true;
}

int readdatabase(database &db, readcontext &rc, char *const *files, FILE *errors, bool embedded,
                 int *units, int *prefixes, int *functions) {
  // Making an installation's image: its files are named as installed, and
  // neither the cache nor an installed image is looked at.
  std::string root;
  bool building = imagebuildrequested(&root);
  std::vector<std::string> installed;
  std::vector<char *> names;
  if (building && installednames(files, root, &installed)) {
    for (std::string &name : installed)
      names.push_back(&name[0]);
    names.push_back(nullptr);
    files = names.data();
  }
  std::string base = basekey(rc, files);
  if (!building && useinstalledimage(db, rc, errors, files, base, units, prefixes, functions))
    return 0;
  std::string dir = building ? "" : cachedirectory(false);
  std::string path = dir.empty() ? "" : imagepath(dir, base);
  bool addresstaken = false;
  if (!path.empty()) {
    void *mapped = nullptr;
    size_t size = 0;
    mapresult result = mapfileat(path.c_str(), IMAGEBASE, &mapped, &size);
    if (result == MAP_DONE) {
      const char *start = static_cast<const char *>(mapped);
      imageheader h;
      std::string better;
      if (imagesound(start, size, &h) &&
          keyholds(std::string(start + h.key, h.keylength), base, rc.environment, &better)) {
        // A key that can now say which stamps stand for the files' content
        // spares the later starts hashing them.
        if (!better.empty() && !cachedirectory(true).empty() && maywrite(embedded))
          withoutmemoryexit(embedded, [&] { rewritekey(path, start, h, better, !embedded); });
        installimage(db, rc, errors, start, h, units, prefixes, functions);
        return 0;
      }
      unmapfile(mapped, size);
    }
    addresstaken = result == MAP_ADDRESSTAKEN;
  }
  // An image is made only where it can be kept, and not when the address
  // of a sound one is taken (it would be rewritten for nothing).
  if (building) {
    dir = installedimagefolder(files);
    path = dir.empty() || names.empty() ? "" : imagepath(root + dir, base);
  } else if (!addresstaken && maywrite(embedded)) {
    dir = cachedirectory(true);
    path = dir.empty() ? "" : imagepath(dir, base);
  } else {
    path.clear();
  }

  readlog log;
  recorder rec{&log, errors};
  cookie_io_functions_t io{nullptr, recordwrite, nullptr, nullptr};
  FILE *errfile = path.empty() ? nullptr : fopencookie(&rec, "w", io);
  if (errfile)
    setvbuf(errfile, nullptr, _IONBF, 0);
  rc.recording = errfile ? &log : nullptr;
  rc.root = building && !names.empty() ? root : "";
  int newunits = 0, newprefixes = 0, newfunctions = 0;
  int result = 0;
  for (int i = 0; files[i] && !result; i++) {
    int r = readunits(db, rc, files[i], errfile ? errfile : errors, &newunits, &newprefixes,
                      &newfunctions, 0);
    if (r == ERR_FILEOPEN || r == ERR_NOMEMORY)
      result = r;
  }
  rc.recording = nullptr;
  rc.root.clear();
  if (errfile)
    fclose(errfile);
  // An installed image cannot gain stamps later, and the installed files
  // will have others: its key holds only their content.
  if (building)
    for (fileread &f : log.files)
      f.stamp.clear();
  *units += newunits;
  *prefixes += newprefixes;
  *functions += newfunctions;
  log.promptprefix = rc.promptprefix;
  if (!result && errfile && !log.unrepeatable) {
    withoutmemoryexit(embedded, [&] {
      if (!writeimage(db, path, fullkey(base, log), log, newunits, newprefixes, newfunctions,
                      !embedded))
        return;
      if (building)
        makepublic(path.c_str());
      else
        prunecache(dir, "database-", ".image", KEEPIMAGES, CACHEBUDGET);
    });
  }
  return result;
}
