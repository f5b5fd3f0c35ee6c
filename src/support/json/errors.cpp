#include <fmt/format.h>

#include "support/json/errors.h"
#include "support/json/numbers.h"
#include "support/text/quoted_start.h"

namespace halvo::json {

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", text::quoted_start(key));
}
std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string invalid_length(std::size_t count, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", count, expected);
}

std::string unknown_variant(std::string_view given, const std::string_view* names, std::size_t count) {
  std::string out = fmt::format("unknown variant `{}`, expected ", text::quoted_start(given));
  if (count == 0) {
    out += "there are no variants";
  } else if (count == 1) {
    out += fmt::format("`{}`", names[0]);
  } else if (count == 2) {
    out += fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      out += fmt::format("`{}`", names[i]);
    }
  }
  return out;
}

std::string found_integer(std::uint64_t v) { return fmt::format("integer `{}`", v); }
std::string found_integer(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string found_float(double v) { return fmt::format("floating point `{}`", format_f64(v)); }
std::string found_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

namespace detail {

std::string struct_expectation(std::string_view name) { return fmt::format("struct {}", name); }
std::string struct_length_expectation(std::string_view name, std::size_t fields) {
  return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}
std::string in_sequence_expectation(std::size_t count) {
  return count == 1 ? std::string("1 element in sequence") : fmt::format("{} elements in sequence", count);
}

}  // namespace detail

std::string with_position(const ReadError& e, std::string_view text) {
  if (e.at == no_position) return e.msg;
  std::size_t at = e.at < text.size() ? e.at : text.size();
  std::size_t start_of_line = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      start_of_line = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", e.msg, line, at - start_of_line);
}

}  // namespace halvo::json
