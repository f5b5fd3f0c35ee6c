#pragma once
// Pieces of the JSON text writer.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace halvo::json::detail {

// Appends s as a JSON string: quote and backslash escaped, \b \t \n \f \r, other control
// characters as \u00xx (lower-case hex), everything else as UTF-8 unchanged; bytes that are
// not UTF-8 become U+FFFD.
void append_string(std::string& out, std::string_view s);

// Appends a JSON value compactly, object keys in the value's own order.
void append_value(std::string& out, const nlohmann::json& v);
void append_value(std::string& out, const nlohmann::ordered_json& v);

}  // namespace halvo::json::detail
