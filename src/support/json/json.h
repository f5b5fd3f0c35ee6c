#pragma once
// JSON records: one description per record gives its readers and writers.
//
// Two roads lead into a record:
//   from_value<T>(v)   reads an already parsed Value; error texts carry no position.
//   from_text<T>(txt)  reads straight from JSON text; error texts end in
//                      " at line L column C" (line from 1; column = bytes read on that line).
// and two lead out:
//   to_value(x)        a Value; objects keep their keys in ascending byte order at every depth.
//   to_text(x)         compact JSON text; records in field order, maps in their own order.
//   to_pretty_text(x)  the same, indented by two blanks per level.
// parse() and write() move between text and Value.
//
// Error texts (the front end sees them verbatim):
//   missing field `k`            duplicate field `k`
//   invalid type: {found}, expected {exp}
//   invalid value: {found}, expected {exp}
//   invalid length N, expected {exp}
//   unknown variant `v`, expected {list}
// where {found} is "null", "boolean `true`", "integer `-1`", "floating point `3.5`",
// "string \"x\"", "sequence" or "map", and {exp} "a boolean", "a string", "f64", "f32",
// "u8".."u64", "i8".."i64", "usize", "isize", "a sequence", "a map", "struct Name".
//
// Supported types: bool, the fixed-width integers, float, double, std::string, Value (any JSON
// value), OrderedValue (written in its own key order), std::monostate (null), std::optional<T>,
// std::vector<T>, std::map<std::string, T>, std::unordered_map<std::string, T>, enumerations
// described with EnumNames<E>, and records described with Record<T>. An integer field refuses
// 3.0 and 1e2 (float tokens); a float field takes integers too.
//
// ---------------------------------------------------------------------------------------------
// Describing a record (once, next to the struct, in the domain's own header; the struct must be
// default-constructible):
//
//   struct AspectConfig {
//     double hours = 0;
//     std::string status;
//     std::optional<std::string> note;
//     std::vector<std::string> tags;
//     std::string provider_name;
//   };
//
//   template <>
//   struct halvo::json::Record<AspectConfig> {
//     static constexpr std::string_view name = "AspectConfig";   // for "struct AspectConfig"
//     static constexpr auto fields = std::make_tuple(              // declared order = written order
//         field("hours", &AspectConfig::hours),                     // required
//         field("status", &AspectConfig::status),
//         field("note", &AspectConfig::note),                       // std::optional: none when absent
//         field("tags", &AspectConfig::tags).or_default(),          // absent -> empty
//         field("provider_name", &AspectConfig::provider_name)
//             .alias("provider").alias("providerName"));            // also read under these keys
//   };
//   HALVO_JSON_EXTERN_RECORD(AspectConfig);   // in a header: compiled once, not in every includer
//
// A record described in a header is followed there by HALVO_JSON_EXTERN_RECORD(T), and the
// header's .cpp says HALVO_JSON_RECORD_INSTANCE(T); the record's readers and writers are then
// compiled in that one file. A record described inside a .cpp needs neither.
// A record whose keys are its members' names says each name once, the whole description and
// its extern declaration in one: HALVO_JSON_EXTERN_RECORD_OF(halvo::room, T, HALVO_FIELDS(a, b))
// (support/json/field.h).
//
// Field options (chain them):
//   .or_default()        absent key, or an array that ends before the field -> M{}
//   .or_default(fn)      ... -> fn() (a plain function or captureless lambda returning M)
//   .alias("k")          also read under "k" (up to four); always written under the field's key
//   .fallback("k")       also read under "k", but only where the field's own key (or an alias)
//                        is absent or null: the own key's value wins, "k" is then not read at
//                        all, and the two keys given together are no duplicate (one per field)
//   .read_with(fn)       special reader for this field: Result<M> fn(const Value&); its error text
//                        is passed on as it is (on the text road with the record's position)
//   .write_with(fn)      special writer for this field: Value fn(const M&)
//   .skip_if_none()      an optional field holding none is left out when written (default: null)
// A required std::optional field (present, maybe null) is not expressible on purpose: optional
// fields read as none when absent, as the system's records expect.
//
// A record whose keys are all camelCase says so once and keeps the declared snake_case names:
//     static constexpr Keys keys = Keys::camel_case;   // field("max_tokens", ...) -> "maxTokens"
// A record whose absent fields all keep the values of a default-constructed struct (its member
// initialisers) says so once:
//     static constexpr bool defaults = true;
//
// Reading rules: keys that name no field are skipped whatever they hold; a field given twice
// (also through an alias) fails with "duplicate field `key`", and so does a fallback key
// given twice ("duplicate field `k`"); after the object, the first
// missing required field in declared order fails with "missing field `key`". The array form
// fills the fields in declared order ("invalid length N, expected struct X with M elements"
// when it ends early, "fewer elements in array" / "trailing characters" when too long).
// Nesting: 127 levels of arrays and objects read, the 128th fails with "recursion limit
// exceeded" (both roads); values skipped as unknown keys are not limited.
//
// Enumerations without data:
//
//   enum class Stage { Build, Test };
//   template <>
//   struct halvo::json::EnumNames<Stage> {
//     static constexpr std::array<std::pair<Stage, std::string_view>, 2> values{
//         {{Stage::Build, "build"}, {Stage::Test, "test"}}};
//   };
//   unknown names fail with "unknown variant `x`, expected `build` or `test`".
//
// A type with a reader of its own: either derive its Codec from ValueCodec (reads through a
// parsed Value)
//   template <> struct halvo::json::Codec<Money> : halvo::json::ValueCodec<Money, read_money, money_value> {};
// or write Codec<T> with both roads by hand (config/planning_records.cpp shows one).
// A type read as another one and made from it (a text type read as std::string) derives its
// reading half from ReadsAs<T, F> and writes the rest by hand. What such a codec is made of
// (the two roads, the error builders, the writer's pieces): support/json/codec.h.
//
// Numbers as text (shortest forms, fixed precision, display form): support/json/numbers.h.
// Result envelopes CommandResponse<T> and MessageResponse: support/json/envelope.h.
// ---------------------------------------------------------------------------------------------
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "support/json/codec.h"
#include "support/result.h"

namespace halvo::json {

// Value (any JSON value), OrderedValue and max_depth: support/json/value.h.

// Pointer-sized integers whose error texts say "usize" / "isize" (declare such fields with
// these types; std::size_t and std::uint64_t say "u64").
using usize = unsigned long long;
using isize = long long;
static_assert(!std::is_same_v<usize, std::uint64_t> && sizeof(usize) == 8, "usize must be a type of its own");

// Key spelling of a whole record.
enum class Keys { as_declared, camel_case };

template <class T>
struct Record {};  // specialise to describe a record (see above)

template <class E>
struct EnumNames {};  // specialise to give an enumeration its wire names (see above)

template <class T>
Result<T> from_value(const Value& v);
template <class T>
Result<T> from_text(std::string_view text);
template <class T>
Value to_value(const T& x);
template <class T>
std::string to_text(const T& x);
// to_text appended to `out`: a writer that knows how long its text gets reserves the room
// first, so that a long text is not copied again each time it outgrows its buffer.
template <class T>
void append_text(std::string& out, const T& x);
// The fields [From, To) of a described record as append_text writes them between its braces;
// `first` says whether none was written before. A writer whose later fields are still being
// made writes '{', the fields before them, then the rest and '}': the same text.
template <std::size_t From, std::size_t To, class T>
void append_fields(std::string& out, const T& x, bool& first);
// A described record's fields as its readers and writers see them: how many there are, the
// field a key names when read (its own key, an alias or its fallback), and the text the
// writer puts before field i (its key in quotes and the colon, `"key":`).
template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;
template <class T>
std::optional<std::size_t> field_index(std::string_view key);
template <class T>
std::string_view field_prefix(std::size_t i);
// to_text laid out for people: two blanks of indent per level, ": " after each key, no line
// break at the end; empty arrays and objects stay "[]" and "{}".
template <class T>
std::string to_pretty_text(const T& x);

// Parses JSON text into a Value (duplicate keys: the last one wins).
Result<Value> parse(std::string_view text);
// Writes a Value compactly, keys in the value's own order.
std::string write(const Value& v);
std::string write(const OrderedValue& v);
// Lays out compact JSON text (as the writers above give it) in the to_pretty_text shape.
std::string indent(std::string_view compact);
// A text as a JSON string literal, with the writer's escapes.
std::string quote(std::string_view s);
// For hand-written readers, how an offending value is named in error texts (describe) and the
// other error builders: support/json/errors.h.

}  // namespace halvo::json

#include "support/json/field.h"
#include "support/json/detail/codec.h"
