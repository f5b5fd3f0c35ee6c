#pragma once
// JSON records: one description per record gives its readers and writers.
//
// Two roads lead into a record:
//   from_value<T>(v)   reads an already parsed Value; error texts carry no position.
//   from_text<T>(txt)  reads straight from JSON text; error texts end in
//                      " at line L column C" (both counted from 1).
// and two lead out:
//   to_value(x)        a Value; objects keep their keys in ascending byte order at every depth.
//   to_text(x)         compact JSON text; records in field order, maps in their own order.
// parse() and write() move between text and Value.
//
// Error texts (the front end sees them verbatim):
//   missing field `k`            duplicate field `k`
//   invalid type: {found}, expected {exp}
//   invalid value: {found}, expected {exp}
//   invalid length N, expected {exp}
//   unknown variant `v`, expected {list}
// where {found} is "null", "boolean `true`", "integer `-1`", "floating point `3.5`",
// "string \"x\"", "sequence" or "map".
//
// Supported types: bool, the fixed-width integers, float, double, std::string, Value,
// std::optional<T>, std::vector<T>, std::map<std::string, T>, std::unordered_map<std::string, T>,
// enumerations described with EnumNames<E>, and records described with Record<T>.
//
// ---------------------------------------------------------------------------------------------
// Describing a record (once, next to the struct, in the domain's own header):
//
//   struct AspectConfig {
//     double hours = 0;
//     std::string status;
//     std::optional<std::string> note;
//     std::vector<std::string> tags;
//   };
//
//   template <>
//   struct halvo::json::Record<AspectConfig> {
//     static constexpr std::string_view name = "AspectConfig";      // used in "struct AspectConfig"
//     static constexpr auto fields = std::make_tuple(
//         field("hours", &AspectConfig::hours),                        // required
//         field("status", &AspectConfig::status).alias("Status"),      // also read under "Status"
//         field("note", &AspectConfig::note),                          // std::optional: none when absent
//         field("tags", &AspectConfig::tags).or_default());            // absent -> T{}
//   };
//
// Further options on a field:
//   .or_default(fn)      absent -> fn() (fn is a plain function or captureless lambda returning M)
//   .read_with(fn)       special reader for this field: Result<M> fn(const Value&)
//   .write_with(fn)      special writer for this field: Value fn(const M&)
//   .skip_if_none()      an optional field holding none is left out when written
// A record whose keys are all camelCase says so once, giving the fields their declared
// (snake_case) names:
//     static constexpr Keys keys = Keys::camel_case;   // "max_tokens" -> "maxTokens"
//
// Enumerations without data:
//
//   enum class Stage { Build, Test };
//   template <>
//   struct halvo::json::EnumNames<Stage> {
//     static constexpr std::array<std::pair<Stage, std::string_view>, 2> values{
//         {{Stage::Build, "build"}, {Stage::Test, "test"}}};
//   };
//
// A type that needs a reader of its own (a record read in a non-standard way) specialises
// Codec<T> instead; see detail/codec.h for the shape.
// ---------------------------------------------------------------------------------------------
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "support/result.h"

namespace halvo::json {

// A generic JSON value; object keys in ascending byte order; integer and float numbers kept apart.
using Value = nlohmann::json;

// Deepest nesting of arrays and objects accepted on both roads.
inline constexpr int max_depth = 128;

// Key spelling of a whole record.
enum class Keys { as_declared, camel_case };

template <class T>
struct Record {};  // specialise to describe a record (see above)

template <class E>
struct EnumNames {};  // specialise to give an enumeration its wire names (see above)

template <class T, class = void>
struct Codec;  // reader and writer of one type; specialise for a hand-written type

template <class T>
Result<T> from_value(const Value& v);
template <class T>
Result<T> from_text(std::string_view text);
template <class T>
Value to_value(const T& x);
template <class T>
std::string to_text(const T& x);

// Parses JSON text into a Value (duplicate keys: the last one wins).
Result<Value> parse(std::string_view text);
// Writes a Value compactly, keys in the value's own order.
std::string write(const Value& v);
std::string write(const nlohmann::ordered_json& v);
// A text as a JSON string literal, with the writer's escapes.
std::string quote(std::string_view s);

}  // namespace halvo::json

#include "support/json/detail/field.h"
#include "support/json/detail/codec.h"
