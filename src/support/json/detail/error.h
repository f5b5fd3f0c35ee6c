#pragma once
// Reading errors while they travel: the text and, on the text road, the byte offset at which
// the reader stood when the error arose (turned into line and column at the very end).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace halvo::json::detail {

inline constexpr std::size_t no_position = static_cast<std::size_t>(-1);

struct Error {
  std::string msg;
  std::size_t at = no_position;
};

template <class T>
using Res = std::expected<T, Error>;
using Ok = Res<void>;

inline std::unexpected<Error> error(std::string msg) { return std::unexpected<Error>(Error{std::move(msg)}); }

// Texts of the reading errors.
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
// names: the variants' wire names in declared order.
std::string unknown_variant(std::string_view given, const std::string_view* names, std::size_t count);

// Descriptions of an offending value.
std::string found_integer(std::uint64_t v);
std::string found_integer(std::int64_t v);
std::string found_float(double v);
std::string found_string(std::string_view s);  // string "..." with the usual debug escapes, its start when long
std::string found_bool(bool b);

// "struct Name", "struct Name with N elements", "N elements in sequence".
std::string struct_expectation(std::string_view name);
std::string struct_length_expectation(std::string_view name, std::size_t fields);
std::string in_sequence_expectation(std::size_t count);

// The text reader's position appended: " at line L column C".
std::string with_position(const Error& e, std::string_view text);

}  // namespace halvo::json::detail
