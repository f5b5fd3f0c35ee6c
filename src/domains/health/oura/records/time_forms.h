#pragma once
// The date and date-time forms of the Oura records, and the field descriptors that use them.
//
//   date       "%Y-%m-%d" text; null gives none; written zero-padded (2024-01-05)
//   date-time  RFC 3339 text with an offset ("T", "t" or a blank between date and time);
//              null and "" give none; held as the UTC instant, written with "Z" and a
//              fraction only when there is one (3, 6 or 9 digits)
//
// Both kinds are absent when their key is missing and when an array form ends before them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json/json.h"
#include "support/time/types.h"

namespace halvo::oura {

using Date = time::Date;
using Instant = time::Instant;

// The value kinds of the record fields; every field of an Oura record may be absent.
using Text = std::optional<std::string>;
using Int = std::optional<std::int32_t>;
using Single = std::optional<float>;
using Double = std::optional<double>;
using Flag = std::optional<bool>;
using Day = std::optional<Date>;
using Moment = std::optional<Instant>;

// Readers over one JSON value (taken over or kept by the caller alike).
Result<std::optional<Date>> parse_date_value(const json::Value& v);
Result<std::optional<Instant>> parse_optional_datetime_value(const json::Value& v);

json::Value date_value(const std::optional<Date>& d);
json::Value datetime_value(const std::optional<Instant>& t);

template <class C>
constexpr auto date_field(std::string_view key, std::optional<Date> C::*member) {
  return json::field(key, member).read_with(&parse_date_value).write_with(&date_value).or_default();
}

template <class C>
constexpr auto datetime_field(std::string_view key, std::optional<Instant> C::*member) {
  return json::field(key, member).read_with(&parse_optional_datetime_value).write_with(&datetime_value).or_default();
}

}  // namespace halvo::oura
