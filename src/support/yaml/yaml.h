#pragma once
// YAML for the whole system: libyaml's event parser underneath, yielding the JSON value of
// support/json so that the record layer reads YAML files as it reads JSON.
//
// What the reader does:
//  - exactly one document: a text with none ("", only comments) or with a second one fails;
//  - scalars by the core schema: a quoted, literal or folded scalar (or one tagged !!str) is
//    always a string; a plain one is null (~, null, Null, NULL, or nothing at all), a boolean
//    (true/True/TRUE, false/False/FALSE), an integer (decimal, 0x, 0o), a float (1.5, 1e3,
//    .inf, -.inf, .nan) or else a string;
//  - anchors and aliases: an alias stands for a copy of the node it names; the expansion is
//    bounded in nodes (`Limits::max_nodes`) and in the text it adds (`Limits::max_alias_bytes`),
//    so a document that multiplies aliases is refused;
//  - where the caller names places of plain text (`TextPlaces`), a plain scalar there is its
//    own text whatever it looks like (`404`, `1.50`, `true`, `~`), through aliases too;
//  - mapping keys must be scalars and are taken as their text;
//  - a key given twice: the later value is kept, and the repeat is listed in `duplicates`
//    (callers whose mappings are records refuse it; maps may accept it);
//  - a plain scalar with no text at all (a key written with no value) reads as null and its
//    place is listed in `empty_plain`, so readers can tell it from an explicit null.
// Error texts: "{problem} at line L column C" (line and column from 1).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::yaml {

struct Limits {
  int max_depth = json::max_depth;  // nested sequences and mappings
  std::size_t max_nodes = 1'000'000;  // nodes in the document after alias expansion
  std::size_t max_alias_bytes = 64u << 20;  // scalar and key text that aliases add
};

// A place in the value: the keys and item indexes (as decimal text) from the root.
using Path = std::vector<std::string>;

struct Duplicate {
  Path mapping;  // where the mapping that repeats the key stands
  std::string key;
  std::size_t line = 0;
  std::size_t column = 0;
};

struct Document {
  json::Value value;
  std::vector<Path> empty_plain;
  std::vector<Duplicate> duplicates;
};

// Whether a plain scalar at this place (the path of the scalar itself) reads as its text.
using TextPlaces = std::function<bool(const Path&)>;

Result<Document> parse(std::string_view text, Limits limits = {});
Result<Document> parse(std::string_view text, const TextPlaces& text_at, Limits limits = {});

// A string as a YAML scalar in block context: plain where the reader takes it back as the same
// string, else single-quoted, else double-quoted with escapes: line breaks (NEL, U+2028 and
// U+2029 included), control characters (C0, DEL, C1), the BOM and non-characters never stand
// raw in the text. (A byte that is not UTF-8 is written as the code point of its value.)
std::string scalar(std::string_view s);
// A mapping key in block context, indented by `indent` and followed by its ":": `key:`, or for
// a key longer than YAML's implicit keys may be, the explicit `? key` with ":" on the next line.
std::string key(std::string_view s, int indent);
// A float as YAML writes it: the shortest round-trip digits (1.0, 0.15, 1e-6), .inf, -.inf, .nan.
std::string float_text(double v);

}  // namespace halvo::yaml
