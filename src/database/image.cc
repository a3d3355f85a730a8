// image.cc: the database image.  The unit, prefix and unit-list entries, the
// strings they point at and the tables' heads are laid out for one fixed
// address, so that mapping the file there makes every pointer in it valid
// at once: starting takes the same time whatever the size of the database.
// Functions and tables are few and hold containers, so their lines are kept
// and defined again; what the reading printed and set is kept as a list of
// events and replayed in order.
#include "database/image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "algebra/tables.h"
#include "algebra/unitvalue.h"
#include "common/alloc.h"
#include "common/intern.h"
#include "core/runstate.h"
#include "core/settings.h"
#include "database/functions.h"
#include "database/reader.h"
#include "env/platform.h"
#include "env/textwidth.h"

// The function and table lines of the mapped image, defined when first
// needed, and the names they define.
static const char *pendingstart = nullptr;
static const char *pendingend = nullptr;
static void definefunctions();

namespace {

// Where every image is mapped: far from where the program, its heap, its
// stack and its libraries are put.
const uintptr_t IMAGEBASE = 0x3e5a00000000ull;
const char MAGIC[8] = {'Q', 'V', 'X', 'I', 'M', 'G', '2', '\0'};  // the layout's version

struct imageheader {
  char magic[8];
  uint64_t base;
  uint64_t size;
  uint64_t key, keylength;          // offset and length of the key text
  uint64_t events, eventslength;
  uint64_t functions, functionslength;
  uint64_t utabheads, ptabheads;    // offsets of the chain heads
  uint64_t index, indexsize;        // address of the unit index, its slots
  uint64_t unitcount, unitnamemax, prefixnamemax;
  uint64_t firstlist, lastlist;     // addresses
  uint64_t promptprefix;            // address of the text, or 0
  uint64_t pendingnames, pendingcount;  // address of the sorted function names
  int64_t units, prefixes, funcs;   // the counts of the banner
};

// What the reading is of, before the files it read are known: the program,
// the settings that shape its messages, and the files asked for.
std::string basekey(char *const *files) {
  // The layout of the records goes into the key too, so that a program
  // built with other records never maps an image made by this one.
  std::string key = "quorvex database image 2 " + std::to_string(sizeof(imageheader)) + " " +
                    std::to_string(sizeof(unitentry)) + " " + std::to_string(sizeof(prefixentry)) +
                    " " + std::to_string(sizeof(unitlistentry)) + " " +
                    std::to_string(HASHSIZE) + " " + std::to_string(PREFIXTABSIZE) + "\n";
  key += std::string(progname) + "\n" + localename + "\n";
  key += std::to_string(utf8active) + " " + std::to_string(settings.run.check) + " " +
         std::to_string(settings.run.quiet) + "\n";
  for (int i = 0; files[i]; i++)
    key += std::string("L ") + files[i] + "\n";
  return key;
}

// The whole key: the base, then each file read with its stamp and each
// environment variable looked at with what it held; false when a file can no
// longer be examined.
bool fullkey(const std::string &base, const std::vector<std::string> &filesread,
             const std::vector<std::pair<std::string, std::string>> &environment,
             const std::vector<bool> &environmentset, bool now, std::string *key) {
  *key = base;
  for (const std::string &file : filesread) {
    std::string stamp;
    if (!filestamp(file.c_str(), &stamp))
      return false;
    *key += "F " + file + "\t" + stamp + "\n";
  }
  for (size_t i = 0; i < environment.size(); i++) {
    const char *value = now ? getenv(environment[i].first.c_str()) : nullptr;
    bool set = now ? value != nullptr : environmentset[i];
    std::string text = now ? (value ? value : "") : environment[i].second;
    *key += "E " + environment[i].first + "\t" + (set ? "1" : "0") + text + "\n";
  }
  return true;
}

// Where the image of base lives.  The cache folder is made only when an
// image is written, so that a run that maps one does not touch the folder.
std::string imagepath(const std::string &base) {
  std::string dir = cachedirectory(false);
  if (dir.empty())
    return "";
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : base)
    h = (h ^ c) * 1099511628211ull;
  char name[64];
  snprintf(name, sizeof name, "/database-%016llx.image", static_cast<unsigned long long>(h));
  return dir + name;
}

// The error stream of a recorded reading: each message goes to standard
// error at once and into the log of events.
ssize_t recordwrite(void *cookie, const char *data, size_t size) {
  readlog *log = static_cast<readlog *>(cookie);
  recordevent(log, 'E', std::string(data, size));
  fwrite(data, 1, size, stderr);
  return static_cast<ssize_t>(size);
}

// Where in the image each entry of one kind goes.
template <class entry>
using slots = std::vector<std::pair<size_t, const entry *>>;

// Lays an image out for IMAGEBASE.
struct builder {
  std::string bytes;
  std::unordered_map<const void *, uint64_t> moved;  // old address -> image address

  size_t reserve(size_t size, size_t align) {
    while (bytes.size() % align)
      bytes += '\0';
    size_t at = bytes.size();
    bytes.append(size, '\0');
    return at;
  }
  uint64_t address(size_t offset) const { return IMAGEBASE + offset; }
  const char *text(const char *s) {
    if (!s)
      return nullptr;
    auto found = moved.find(s);
    if (found != moved.end())
      return reinterpret_cast<const char *>(found->second);
    size_t len = strlen(s);
    size_t at = reserve(len + 1, 1);
    memcpy(&bytes[at], s, len);
    moved[s] = address(at);
    return reinterpret_cast<const char *>(address(at));
  }
  template <class entry>
  entry *place(const entry *old) {
    return old ? reinterpret_cast<entry *>(moved.at(old)) : nullptr;
  }
  template <class entry>
  void put(size_t offset, const entry &value) {
    memcpy(&bytes[offset], &value, sizeof value);
  }
  // Room for one entry, whose image address is known from now on.
  template <class entry>
  void reserveentry(const entry *e, slots<entry> &into) {
    size_t at = reserve(sizeof(entry), alignof(entry));
    moved[e] = address(at);
    into.emplace_back(at, e);
  }
};

// Writes each entry into its room with its texts and next pointer moved
// into the image.  Each record starts zeroed, so that its padding is
// written as zeros.
template <class entry>
void putentries(builder &b, const slots<entry> &entries) {
  for (auto &[at, e] : entries) {
    entry moved;
    memset(&moved, 0, sizeof moved);
    if constexpr (std::is_same_v<entry, prefixentry>)
      moved.length = e->length;
    moved.name = b.text(e->name);
    moved.definition = b.text(e->definition);
    moved.line = e->line;
    moved.file = b.text(e->file);
    moved.next = b.place(e->next);
    b.put(at, moved);
  }
}

void putnumber(std::string &out, uint64_t n) {
  out.append(reinterpret_cast<const char *>(&n), sizeof n);
}

uint64_t getnumber(const char *&p) {
  uint64_t n;
  memcpy(&n, p, sizeof n);
  p += sizeof n;
  return n;
}

void writeimage(const std::string &path, const std::string &key, const readlog &log,
                int units, int prefixes, int functions) {
  builder b;
  size_t headerat = b.reserve(sizeof(imageheader), 16);
  imageheader h;
  memset(&h, 0, sizeof h);
  memcpy(h.magic, MAGIC, sizeof MAGIC);
  h.base = IMAGEBASE;

  // Room for every entry first, so that each next pointer has its target.
  slots<unitentry> unitslots;
  for (unitentry *chain : utab)
    for (const unitentry *e = chain; e; e = e->next)
      b.reserveentry(e, unitslots);
  slots<prefixentry> prefixslots;
  for (prefixentry *chain : ptab)
    for (const prefixentry *e = chain; e; e = e->next)
      b.reserveentry(e, prefixslots);
  slots<unitlistentry> listslots;
  for (const unitlistentry *e = firstunitlist; e; e = e->next)
    b.reserveentry(e, listslots);
  putentries(b, unitslots);
  putentries(b, prefixslots);
  putentries(b, listslots);

  h.utabheads = b.reserve(sizeof utab, alignof(unitentry *));
  for (int i = 0; i < HASHSIZE; i++)
    b.put(h.utabheads + i * sizeof(unitentry *), b.place(utab[i]));
  h.ptabheads = b.reserve(sizeof ptab, alignof(prefixentry *));
  for (int i = 0; i < PREFIXTABSIZE; i++)
    b.put(h.ptabheads + i * sizeof(prefixentry *), b.place(ptab[i]));
  tablestate state = savetablestate();
  size_t indexat = b.reserve(state.indexsize * sizeof(unitentry *), alignof(unitentry *));
  for (size_t i = 0; i < state.indexsize; i++)
    b.put(indexat + i * sizeof(unitentry *), b.place(state.index[i]));
  h.index = state.indexsize ? b.address(indexat) : 0;
  h.indexsize = state.indexsize;
  h.unitcount = state.unitcount;
  h.unitnamemax = state.unitnamemax;
  h.prefixnamemax = state.prefixnamemax;
  h.firstlist = reinterpret_cast<uint64_t>(b.place(state.firstlist));
  h.lastlist = reinterpret_cast<uint64_t>(b.place(state.lastlist));
  h.promptprefix = reinterpret_cast<uint64_t>(b.text(promptprefix));
  h.units = units;
  h.prefixes = prefixes;
  h.funcs = functions;

  std::string functionbytes;
  for (const functionline &f : log.functions) {
    putnumber(functionbytes, static_cast<uint64_t>(f.kind));
    putnumber(functionbytes, static_cast<uint64_t>(f.redefine));
    putnumber(functionbytes, static_cast<uint64_t>(f.line));
    putnumber(functionbytes, reinterpret_cast<uint64_t>(b.text(f.file)));
    putnumber(functionbytes, f.name.size());
    functionbytes += f.name;
    putnumber(functionbytes, f.body.size());
    functionbytes += f.body;
  }
  // The names those lines define, sorted, so that a lookup can tell when
  // they must be defined.
  std::vector<std::string> names;
  for (const functionline &f : log.functions)
    names.push_back(f.name.substr(0, f.name.find_first_of("([")));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<const char *> placed;
  for (const std::string &name : names)
    placed.push_back(b.text(intern(name)));
  size_t namesat = b.reserve(placed.size() * sizeof(char *), alignof(char *));
  for (size_t i = 0; i < placed.size(); i++)
    b.put(namesat + i * sizeof(char *), placed[i]);
  h.pendingnames = b.address(namesat);
  h.pendingcount = placed.size();
  h.functions = b.reserve(functionbytes.size(), 8);
  memcpy(&b.bytes[h.functions], functionbytes.data(), functionbytes.size());
  h.functionslength = functionbytes.size();
  h.events = b.reserve(log.events.size(), 1);
  memcpy(&b.bytes[h.events], log.events.data(), log.events.size());
  h.eventslength = log.events.size();
  h.key = b.reserve(key.size(), 1);
  memcpy(&b.bytes[h.key], key.data(), key.size());
  h.keylength = key.size();
  h.size = b.bytes.size();
  b.put(headerat, h);
  if (!cachedirectory(true).empty())
    writefileatomically(path, b.bytes);
}

// The files read and the environment looked at, as the stored key lists them.
void keyparts(const std::string &key, std::vector<std::string> *files,
              std::vector<std::pair<std::string, std::string>> *environment,
              std::vector<bool> *set) {
  size_t at = 0;
  while (at < key.size()) {
    size_t end = key.find('\n', at);
    if (end == std::string::npos)
      break;
    std::string line = key.substr(at, end - at);
    at = end + 1;
    size_t tab = line.find('\t');
    if (line.compare(0, 2, "F ") == 0 && tab != std::string::npos) {
      files->push_back(line.substr(2, tab - 2));
    } else if (line.compare(0, 2, "E ") == 0 && tab != std::string::npos) {
      environment->emplace_back(line.substr(2, tab - 2), line.substr(tab + 2));
      set->push_back(line[tab + 1] == '1');
    }
  }
}

// Puts a valid image in place of a reading; false (with nothing changed)
// when there is none.
bool useimage(const std::string &path, const std::string &base, int *units, int *prefixes,
              int *functions) {
  size_t size = 0;
  void *mapped = mapfileat(path.c_str(), IMAGEBASE, &size);
  if (!mapped)
    return false;
  const char *start = static_cast<const char *>(mapped);
  imageheader h;
  bool sound = size >= sizeof h;
  if (sound) {
    memcpy(&h, start, sizeof h);
    sound = !memcmp(h.magic, MAGIC, sizeof MAGIC) && h.base == IMAGEBASE && h.size == size &&
            h.key + h.keylength <= size && h.events + h.eventslength <= size &&
            h.functions + h.functionslength <= size &&
            h.pendingnames - IMAGEBASE + h.pendingcount * sizeof(char *) <= size;
  }
  std::string stored;
  if (sound) {
    stored.assign(start + h.key, h.keylength);
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<bool> set;
    keyparts(stored, &files, &environment, &set);
    std::string now;
    sound = stored.compare(0, base.size(), base) == 0 &&
            fullkey(base, files, environment, set, true, &now) && now == stored;
  }
  if (!sound) {
    unmapfile(mapped, size);
    return false;
  }

  memcpy(utab, start + h.utabheads, sizeof utab);
  memcpy(ptab, start + h.ptabheads, sizeof ptab);
  restoretablestate(tablestate{reinterpret_cast<unitentry **>(h.index), h.indexsize, h.unitcount,
                               h.unitnamemax, h.prefixnamemax,
                               reinterpret_cast<unitlistentry *>(h.firstlist),
                               reinterpret_cast<unitlistentry *>(h.lastlist)},
                    false);
  free(promptprefix);
  promptprefix = h.promptprefix ? dupstr(reinterpret_cast<const char *>(h.promptprefix), "(readunits)")
                                : nullptr;

  // What the reading printed and set, in its order.
  for (const char *p = start + h.events, *end = p + h.eventslength; p < end;) {
    char tag = *p++;
    uint32_t len;
    memcpy(&len, p, sizeof len);
    p += sizeof len;
    std::string text(p, len);
    p += len;
    if (tag == 'E') {
      fwrite(text.data(), 1, text.size(), stderr);
    } else if (tag == 'M') {
      printf("%s\n", text.c_str());
      if (logfile)
        fprintf(logfile, "%s\n", text.c_str());
    } else if (tag == 'S') {
      size_t nul = text.find('\0');
      setenv(text.substr(0, nul).c_str(), text.c_str() + nul + 1, 0);
    }
  }
  // The functions and tables are defined again, in their order and
  // silently, when first needed; their names say when.
  pendingstart = start + h.functions;
  pendingend = pendingstart + h.functionslength;
  setpendingfunctions(reinterpret_cast<const char *const *>(h.pendingnames), h.pendingcount,
                      definefunctions);
  *units += static_cast<int>(h.units);
  *prefixes += static_cast<int>(h.prefixes);
  *functions += static_cast<int>(h.funcs);
  return true;
}

}  // namespace

static void definefunctions() {
  for (const char *p = pendingstart, *end = pendingend; p < end;) {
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
      newtable(&name[0], &body[0], &ignored, line, file, nullptr, redefine);
    else
      newfunction(&name[0], &body[0], &ignored, line, file, nullptr, redefine);
  }
}

int readdatabase(char *const *files, int *units, int *prefixes, int *functions) {
  std::string base = basekey(files);
  std::string path = imagepath(base);
  if (!path.empty() && useimage(path, base, units, prefixes, functions))
    return 0;

  readlog log;
  cookie_io_functions_t io{nullptr, recordwrite, nullptr, nullptr};
  FILE *errfile = path.empty() ? nullptr : fopencookie(&log, "w", io);
  if (errfile)
    setvbuf(errfile, nullptr, _IONBF, 0);
  recording = errfile ? &log : nullptr;
  int newunits = 0, newprefixes = 0, newfunctions = 0;
  int result = 0;
  for (int i = 0; files[i] && !result; i++) {
    int r = readunits(files[i], errfile ? errfile : stderr, &newunits, &newprefixes,
                      &newfunctions, 0);
    if (r == ERR_FILEOPEN || r == ERR_NOMEMORY)
      result = r;
  }
  recording = nullptr;
  if (errfile)
    fclose(errfile);
  *units += newunits;
  *prefixes += newprefixes;
  *functions += newfunctions;
  std::string key;
  if (!result && errfile && !log.unrepeatable &&
      fullkey(base, log.files, log.environment, log.environmentset, false, &key))
    writeimage(path, key, log, newunits, newprefixes, newfunctions);
  return result;
}
