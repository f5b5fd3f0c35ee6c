#pragma once
// Pieces of the JSON text writer, for writers that put a text together by hand (a record
// written in a pass of its own, a Codec<T> with a writer of its own): their strings and
// values come out as every other writer of the layer writes them.
#include <string>
#include <string_view>

#include "support/json/value.h"

namespace halvo::json {

// Appends s as a JSON string: quote and backslash escaped, \b \t \n \f \r, other control
// characters as \u00xx (lower-case hex), everything else as UTF-8 unchanged; bytes that are
// not UTF-8 become U+FFFD.
void append_string(std::string& out, std::string_view s);

// Appends a JSON value compactly, object keys in the value's own order.
void append_value(std::string& out, const Value& v);
void append_value(std::string& out, const OrderedValue& v);

}  // namespace halvo::json
