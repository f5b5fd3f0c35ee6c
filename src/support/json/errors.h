#pragma once
// Reading errors: their texts, and while they travel the byte offset at which the text
// reader stood when the error arose (turned into line and column at the very end).
// Hand-written readers build their errors from these, so that they read as the layer's own:
//   missing field `k`                      missing_field("k")
//   duplicate field `k`                    duplicate_field("k")
//   invalid type: {found}, expected {exp}  invalid_type(found, exp), invalid_type_text(v, exp)
//   invalid value: {found}, expected {exp} invalid_value(found, exp)
//   invalid length N, expected {exp}       invalid_length(N, exp)
//   unknown variant `v`, expected {list}   unknown_variant("v", names, count)
// where {found} names the offending value: describe(v), or found_integer / found_float /
// found_string / found_bool for a value that is not at hand as a Value.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "support/json/value.h"

namespace halvo::json {

// The offset of an error that arose off the text road (or before a position was known).
inline constexpr std::size_t no_position = static_cast<std::size_t>(-1);

struct ReadError {
  std::string msg;
  std::size_t at = no_position;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;
using ReadStatus = ReadResult<void>;

// An error without a position (the text reader's fix() gives it one).
inline std::unexpected<ReadError> read_error(std::string msg) {
  return std::unexpected<ReadError>(ReadError{std::move(msg)});
}

// Texts of the reading errors.
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
// names: the variants' wire names in declared order.
std::string unknown_variant(std::string_view given, const std::string_view* names, std::size_t count);

// Descriptions of an offending value: "integer `-1`", "floating point `3.5`", "boolean `true`",
// "string \"x\"" (the usual debug escapes, its start when long).
std::string found_integer(std::uint64_t v);
std::string found_integer(std::int64_t v);
std::string found_float(double v);
std::string found_string(std::string_view s);
std::string found_bool(bool b);

// How a value is named in error texts ("null", "boolean `true`", "integer `-1`",
// "floating point `3.5`", "string \"x\"", "sequence" or "map"), and the whole
// "invalid type: {found}, expected {expected}" text for it.
std::string describe(const Value& v);
std::string invalid_type_text(const Value& v, std::string_view expected);

// The error's text with the text reader's position appended: " at line L column C"
// (line from 1; column = bytes read on that line); the text alone without a position.
std::string with_position(const ReadError& e, std::string_view text);

namespace detail {

// "struct Name", "struct Name with N elements", "N elements in sequence".
std::string struct_expectation(std::string_view name);
std::string struct_length_expectation(std::string_view name, std::size_t fields);
std::string in_sequence_expectation(std::size_t count);

}  // namespace detail
}  // namespace halvo::json
