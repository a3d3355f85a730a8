// xmlreader.h: a small, strict reader of XML documents into a tree of
// elements, enough for the rate documents the updater downloads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct xmlattribute {
  std::string name;
  std::string value;                 // references such as &amp; decoded
};

// An element with its attributes and child elements.  Text between the
// tags is checked but not kept: the documents read here carry everything
// in attributes.
struct xmlelement {
  std::string name;                  // as written, prefix included ("gesmes:Envelope")
  int line = 0;                      // where its start tag begins, from 1
  std::vector<xmlattribute> attributes;
  std::vector<xmlelement> children;
};

// Elements may nest this deep; a deeper document is refused rather than read.
const int MAXXMLDEPTH = 64;

// A start tag may carry this many attributes; one with more is refused.
const size_t MAXXMLATTRIBUTES = 64;

// Reads text as one XML document into *root.  On a document that is not well
// formed (a tag left open, a mismatched end tag, a bad reference, a document
// type declaration, an attribute twice or too many, anything after the root
// element ...) returns false and
// sets *error to "line N: what is wrong".
bool readxml(std::string_view text, xmlelement *root, std::string *error);

// The value of the attribute name of element, or null when it has none.
const std::string *findattribute(const xmlelement &element, std::string_view name);
