#pragma once
// The two JSON value types of the system, for code that holds values without reading
// records (json.h reads and writes them):
//   Value         objects keep their keys in ascending byte order at every depth; integer
//                 and float numbers kept apart.
//   OrderedValue  objects keep their keys in the order they were put in (for answers whose
//                 key order is part of their text).
// Both are nlohmann's types under names that cannot clash with the namespace halvo::json.
#include <nlohmann/json.hpp>

namespace halvo::json {

using Value = nlohmann::json;
using OrderedValue = nlohmann::ordered_json;

// Deepest nesting of arrays and objects accepted on both roads.
inline constexpr int max_depth = 128;

}  // namespace halvo::json
