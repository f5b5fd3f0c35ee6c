#pragma once
// Reads one command argument from its parsed JSON value. The failure text is
// the JSON reader's own description ("invalid type: null, expected a string"),
// without position. Plain kinds are read here; specialise ArgReader<T> for a
// record type.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace halvo::shell {

// Description of the offending value in reader texts: "null", "boolean `true`",
// "integer `5`", "floating point `3.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& v);

namespace detail {

inline std::unexpected<std::string> invalid_type(const nlohmann::json& v, std::string_view expected) {
  return fail("invalid type: " + describe_json_value(v) + ", expected " + std::string(expected));
}

template <class I>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<I, unsigned long long>) return "u64";
  else if constexpr (std::is_same_v<I, long long>) return "i64";
  else return "integer";
}

}  // namespace detail

template <class T>
struct ArgReader {
  static_assert(sizeof(T) == 0, "no argument reader for this type: specialise halvo::shell::ArgReader<T>");
};

template <>
struct ArgReader<nlohmann::json> {
  static Result<nlohmann::json> read(const nlohmann::json& v) { return v; }
};

template <>
struct ArgReader<std::string> {
  static Result<std::string> read(const nlohmann::json& v) {
    if (!v.is_string()) return detail::invalid_type(v, "a string");
    return v.get<std::string>();
  }
};

template <>
struct ArgReader<bool> {
  static Result<bool> read(const nlohmann::json& v) {
    if (!v.is_boolean()) return detail::invalid_type(v, "a boolean");
    return v.get<bool>();
  }
};

template <std::floating_point F>
struct ArgReader<F> {
  static Result<F> read(const nlohmann::json& v) {
    if (!v.is_number()) return detail::invalid_type(v, sizeof(F) == 4 ? "f32" : "f64");
    return static_cast<F>(v.get<double>());
  }
};

template <std::integral I>
  requires(!std::is_same_v<I, bool>)
struct ArgReader<I> {
  static Result<I> read(const nlohmann::json& v) {
    constexpr auto name = detail::int_name<I>();
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return fail("invalid value: " + describe_json_value(v) + ", expected " + std::string(name));
      return static_cast<I>(u);
    }
    if (v.is_number_integer()) {
      auto s = v.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (s < 0) return fail("invalid value: " + describe_json_value(v) + ", expected " + std::string(name));
        if (static_cast<std::uint64_t>(s) > std::numeric_limits<I>::max())
          return fail("invalid value: " + describe_json_value(v) + ", expected " + std::string(name));
      } else {
        if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
          return fail("invalid value: " + describe_json_value(v) + ", expected " + std::string(name));
      }
      return static_cast<I>(s);
    }
    return detail::invalid_type(v, name);
  }
};

template <class T>
struct ArgReader<std::optional<T>> {
  static Result<std::optional<T>> read(const nlohmann::json& v) {
    if (v.is_null()) return std::optional<T>{};
    auto r = ArgReader<T>::read(v);
    if (!r) return fail(std::move(r.error()));
    return std::optional<T>(std::move(*r));
  }
};

template <class T>
struct ArgReader<std::vector<T>> {
  static Result<std::vector<T>> read(const nlohmann::json& v) {
    if (!v.is_array()) return detail::invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto r = ArgReader<T>::read(e);
      if (!r) return fail(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
};

template <class T>
struct ArgReader<std::map<std::string, T>> {
  static Result<std::map<std::string, T>> read(const nlohmann::json& v) {
    if (!v.is_object()) return detail::invalid_type(v, "a map");
    std::map<std::string, T> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto r = ArgReader<T>::read(it.value());
      if (!r) return fail(std::move(r.error()));
      out.emplace(it.key(), std::move(*r));
    }
    return out;
  }
};

}  // namespace halvo::shell
