// xmlreader.cc: the XML reader, a recursive descent over the bytes of the
// document that stops at the first fault it meets.
#include "update/xmlreader.h"

#include <cstring>
#include <unordered_set>

namespace {

// The state of one readxml call, handed to each reading function. pos never passes the end of
// text, which lookingat relies on. text is only a view, so the document must stay in place during
// the reading.
struct xmlinput {
  std::string_view text;
  size_t pos = 0;
  std::string error;                 // the first fault, "line N: ..."
  size_t counted = 0;                // lines are counted up to here
  int line = 1;                      // the line at counted
};

// The line of pos.  Positions mostly move forward, so the count resumes
// where the last one stopped and a long document is not rescanned.
int lineat(xmlinput *in, size_t pos) {
  // A fault can be reported at a place already passed, such as the start of an unclosed comment;
  // the count then begins again from the top.
  if (pos < in->counted) {
    in->counted = 0;
    in->line = 1;
  }
  for (; in->counted < pos && in->counted < in->text.size(); in->counted++)
    if (in->text[in->counted] == '\n')
      in->line++;
  return in->line;
}

// Always returns false, so that a caller can record the fault and give up in one statement.
// Callers pass that false straight up, which keeps a later fault from overwriting the first.
bool fail(xmlinput *in, size_t pos, const std::string &what) {
  in->error = "line " + std::to_string(lineat(in, pos)) + ": " + what;
  return false;
}

bool atend(const xmlinput *in) {
  return in->pos >= in->text.size();
}

bool lookingat(const xmlinput *in, const char *word) {
  // Close to the end compare sees fewer bytes than word has and so finds no match. A pos beyond
  // the end would make it throw; pos equal to the end is fine.
  return in->text.compare(in->pos, strlen(word), word) == 0;
}

bool isblank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up belong to UTF-8 letters, which XML allows in names.
bool isnamestart(char c) {
  // Where char is signed, the test for 0x80 and up would never hold without the cast.
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isnamechar(char c) {
  return isnamestart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Control characters other than tab and the line ends cannot appear in an
// XML document; finding one means the data is not text at all.
bool checkchar(xmlinput *in) {
  unsigned char u = static_cast<unsigned char>(in->text[in->pos]);
  if (u < 0x20 && !isblank(in->text[in->pos]))
    return fail(in, in->pos, "a control character (byte " + std::to_string(u) + ") in the document");
  return true;
}

// Tells whether it moved, which readstarttag needs to demand a space before an attribute; the
// other callers ignore the result.
bool skipblanks(xmlinput *in) {
  size_t start = in->pos;
  while (!atend(in) && isblank(in->text[in->pos]))
    in->pos++;
  return in->pos > start;
}

bool readname(xmlinput *in, std::string *name, const char *what) {
  size_t start = in->pos;
  if (atend(in) || !isnamestart(in->text[in->pos]))
    return fail(in, in->pos, std::string("expected ") + what);
  while (!atend(in) && isnamechar(in->text[in->pos]))
    in->pos++;
  name->assign(in->text.substr(start, in->pos - start));
  return true;
}

// Moves past the next occurrence of close, or fails with what when the
// document ends first.
bool skippast(xmlinput *in, const char *close, const char *what) {
  // An unclosed construct is reported where its content starts, since the end of the document
  // would say little about which one was left open.
  size_t start = in->pos;
  size_t found = in->text.find(close, in->pos);
  if (found == std::string_view::npos)
    return fail(in, start, std::string("the document ends inside ") + what);
  // The skipped bytes are still checked one by one, so a control character is refused inside a
  // comment or CDATA section as well.
  for (; in->pos < found; in->pos++)
    if (!checkchar(in))
      return false;
  in->pos = found + strlen(close);
  return true;
}

// A comment or a processing instruction, which carry nothing for us.
bool skipmisc(xmlinput *in) {
  // The caller has already seen "<!--" or "<?". Stepping over the whole opening first keeps its
  // own dashes from counting towards the end: "<!-->" does not close itself.
  if (lookingat(in, "<!--")) {
    in->pos += 4;
    return skippast(in, "-->", "a comment");
  }
  in->pos += 2;
  return skippast(in, "?>", "a processing instruction");
}

// Writes one to four bytes: 0x20AC, for instance, falls in the third case and becomes E2 82 AC.
// The ranges are not checked here; readreference has refused surrogates and numbers above 0x10FFFF
// before calling.
void appendutf8(std::string *out, unsigned long code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A reference at '&': the five predefined entities or a character number.
bool readreference(xmlinput *in, std::string *out) {
  static const struct { const char *name; char value; } entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  size_t start = in->pos;
  for (const auto &e : entities)
    if (lookingat(in, e.name)) {
      in->pos += strlen(e.name);
      *out += e.value;
      return true;
    }
  // Traced for "&#65;": the digits make code 6 and then 65, the loop stops at ';', and 'A' is
  // appended. The hexadecimal form "&#x41;" gives the same; a capital X is no digit and is
  // refused.
  if (lookingat(in, "&#")) {
    in->pos += 2;
    int base = 10;
    if (!atend(in) && in->text[in->pos] == 'x') {
      base = 16;
      in->pos++;
    }
    unsigned long code = 0;
    size_t digits = 0;
    for (; !atend(in); in->pos++, digits++) {
      char c = in->text[in->pos];
      int d = c >= '0' && c <= '9' ? c - '0'
              : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0)
        break;
      code = code * base + d;
      // Stopping at the first number too large keeps a long row of digits from overflowing code.
      // The test of code below then refuses it.
      if (code > 0x10FFFF)
        break;
    }
    // Refused are a number without digits or without ';', control characters other than tab and
    // the line ends, and the surrogates D800 to DFFF, which UTF-8 cannot carry.
    bool valid = digits > 0 && !atend(in) && in->text[in->pos] == ';' &&
                 (code >= 0x20 || code == 0x9 || code == 0xA || code == 0xD) &&
                 (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF;
    if (valid) {
      in->pos++;
      appendutf8(out, code);
      return true;
    }
  }
  return fail(in, start, "a '&' that starts no valid reference");
}

// Appends to *value, so it must arrive empty, and reads the quote without a check for the end,
// which the caller makes. A quote written as a reference goes into the value without ending it,
// because readreference consumes it whole.
bool readattributevalue(xmlinput *in, std::string *value) {
  char quote = in->text[in->pos];
  if (quote != '"' && quote != '\'')
    return fail(in, in->pos, "expected a quoted attribute value");
  size_t start = in->pos++;
  while (!atend(in) && in->text[in->pos] != quote) {
    char c = in->text[in->pos];
    if (c == '<')
      return fail(in, in->pos, "a '<' inside an attribute value");
    if (c == '&') {
      if (!readreference(in, value))
        return false;
      continue;
    }
    if (!checkchar(in))
      return false;
    *value += c;
    in->pos++;
  }
  if (atend(in))
    return fail(in, start, "the document ends inside an attribute value");
  in->pos++;                         // the closing quote
  return true;
}

// The start tag at '<' and its attributes; *empty tells whether it closes
// itself ("<Cube ... />").
bool readstarttag(xmlinput *in, xmlelement *element, bool *empty) {
  element->line = lineat(in, in->pos);
  in->pos++;                         // '<'
  if (!readname(in, &element->name, "an element name after '<'"))
    return false;
  // The names as written in the document, which outlives the tag, so that
  // finding one given twice takes one look-up per attribute.
  std::unordered_set<std::string_view> names;
  for (;;) {
    bool spaced = skipblanks(in);
    if (atend(in))
      return fail(in, in->pos, "the document ends inside the start tag <" + element->name + ">");
    if (lookingat(in, "/>")) {
      in->pos += 2;
      *empty = true;
      return true;
    }
    if (in->text[in->pos] == '>') {
      in->pos++;
      *empty = false;
      return true;
    }
    if (!spaced)
      return fail(in, in->pos, "expected a space, '>' or '/>' in the start tag <" + element->name + ">");
    // Checked before another attribute is read, so a tag with exactly MAXXMLATTRIBUTES of them
    // still passes.
    if (element->attributes.size() == MAXXMLATTRIBUTES)
      return fail(in, in->pos, "more than " + std::to_string(MAXXMLATTRIBUTES) +
                                   " attributes in the start tag <" + element->name + ">");
    xmlattribute attribute;
    size_t namestart = in->pos;
    if (!readname(in, &attribute.name, "an attribute name"))
      return false;
    // The set gets a view of the document, not of attribute.name, because attribute is moved away
    // at the end of each round.
    std::string_view written = in->text.substr(namestart, in->pos - namestart);
    skipblanks(in);
    if (atend(in) || in->text[in->pos] != '=')
      return fail(in, in->pos, "expected '=' after the attribute " + attribute.name);
    in->pos++;
    skipblanks(in);
    if (atend(in))
      return fail(in, in->pos, "the document ends inside the start tag <" + element->name + ">");
    if (!readattributevalue(in, &attribute.value))
      return false;
    if (!names.insert(written).second)
      return fail(in, in->pos, "the attribute " + attribute.name + " appears twice");
    element->attributes.push_back(std::move(attribute));
  }
}

// Reads the element at '<' up to and including its end tag, calling itself for each child. Only
// names, attributes and children are kept; text, references and CDATA are checked and dropped.
// After a failure *element holds whatever was read so far.
bool readelement(xmlinput *in, xmlelement *element, int depth) {
  bool empty = false;
  if (!readstarttag(in, element, &empty))
    return false;
  if (empty)
    return true;
  std::string scratch;
  for (;;) {
    if (atend(in))
      return fail(in, in->pos, "the document ends before </" + element->name + "> closes the <" +
                                   element->name + "> of line " + std::to_string(element->line));
    // The order of these tests matters: each longer opening must be tried before the plain "<!"
    // and '<', which would match it too.
    if (lookingat(in, "</")) {
      size_t start = in->pos;
      in->pos += 2;
      std::string name;
      if (!readname(in, &name, "an element name after '</'"))
        return false;
      skipblanks(in);
      if (atend(in) || in->text[in->pos] != '>')
        return fail(in, in->pos, "expected '>' to end </" + name + ">");
      in->pos++;
      if (name != element->name)
        return fail(in, start, "</" + name + "> where </" + element->name + "> should close the <" +
                                   element->name + "> of line " + std::to_string(element->line));
      return true;
    }
    if (lookingat(in, "<!--") || lookingat(in, "<?")) {
      if (!skipmisc(in))
        return false;
    } else if (lookingat(in, "<![CDATA[")) {
      in->pos += 9;
      if (!skippast(in, "]]>", "a CDATA section"))
        return false;
    } else if (lookingat(in, "<!")) {
      return fail(in, in->pos, "unexpected markup '<!' inside <" + element->name + ">");
    } else if (in->text[in->pos] == '<') {
      // The root has depth 1, so MAXXMLDEPTH levels are allowed. The limit also bounds the
      // recursion, and with it the stack a document can use.
      if (depth + 1 > MAXXMLDEPTH)
        return fail(in, in->pos, "elements nested more than " + std::to_string(MAXXMLDEPTH) + " deep");
      element->children.emplace_back();
      // The reference from back() stays good during the call, since the call adds only to the
      // child's own children and not to this list.
      if (!readelement(in, &element->children.back(), depth + 1))
        return false;
    } else if (in->text[in->pos] == '&') {
      scratch.clear();
      if (!readreference(in, &scratch))
        return false;
    } else {
      if (!checkchar(in))
        return false;
      in->pos++;
    }
  }
}

}  // namespace

// Reads what may precede the root, then the root, then what may follow it. Attributes and children
// are appended, so *root should be passed in empty. The tree copies its strings and does not need
// text afterwards; on failure it may be half filled.
bool readxml(std::string_view text, xmlelement *root, std::string *error) {
  xmlinput in;
  in.text = text;
  if (lookingat(&in, "\xEF\xBB\xBF"))
    in.pos = 3;                      // a UTF-8 byte order mark
  bool done = false;
  while (!done) {
    skipblanks(&in);
    if (atend(&in)) {
      fail(&in, in.pos, text.empty() ? "the document is empty" : "the document has no root element");
      break;
    }
    if (lookingat(&in, "<!--") || lookingat(&in, "<?")) {
      if (!skipmisc(&in))
        break;
    } else if (lookingat(&in, "<!DOCTYPE")) {
      fail(&in, in.pos, "a document type declaration, which is not accepted here");
      break;
    } else if (in.text[in.pos] == '<') {
      if (!readelement(&in, root, 1))
        break;
      done = true;
    } else {
      fail(&in, in.pos, "text before the root element");
      break;
    }
  }
  // Entered only when the root was read in full; a fault in the first loop leaves done false and
  // falls through to the error. Success is reached only at the end of the document.
  while (done) {
    skipblanks(&in);
    if (atend(&in))
      return true;
    if (lookingat(&in, "<!--") || lookingat(&in, "<?")) {
      if (!skipmisc(&in))
        break;
    } else {
      fail(&in, in.pos, "more after the end of the root element </" + root->name + ">");
      break;
    }
  }
  *error = in.error;
  return false;
}

// The name is compared exactly as written, any prefix included. A null result means the attribute
// is missing, which differs from a pointer to an empty value. The pointer leads into element and
// lasts no longer than its attributes.
const std::string *findattribute(const xmlelement &element, std::string_view name) {
  for (const auto &a : element.attributes)
    if (a.name == name)
      return &a.value;
  return nullptr;
}
