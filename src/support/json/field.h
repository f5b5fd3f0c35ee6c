#pragma once
// Field descriptors of a record description (see json.h for how a record is described).
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "support/json/value.h"
#include "support/result.h"

namespace halvo::json {

template <class C, class M>
struct Field {
  using Class = C;
  using Member = M;

  std::string_view key;
  M C::*member = nullptr;
  std::array<std::string_view, 4> aliases{};
  std::size_t alias_count = 0;
  std::string_view fallback_key{};
  bool has_default = false;
  M (*make_default)() = nullptr;            // null with has_default: value-initialised M
  Result<M> (*reader)(const Value&) = nullptr;
  Value (*writer)(const M&) = nullptr;
  bool skip_none = false;
  bool has_default_fn = false;
  bool has_reader = false;
  bool has_writer = false;

  // Also accept `other` as this field's key when reading (written under `key` only).
  constexpr Field alias(std::string_view other) const {
    Field f = *this;
    f.aliases[f.alias_count++] = other;  // at most four aliases per field
    return f;
  }
  // Also read under `other`, but only where the field's own key (and its aliases) is absent
  // or null: a value under the own key wins, and the two keys given together are no
  // duplicate. Written under `key` only. One fallback per field.
  constexpr Field fallback(std::string_view other) const {
    Field f = *this;
    f.fallback_key = other;
    return f;
  }
  // Absent key (or an array that ends before the field): value-initialised M.
  constexpr Field or_default() const {
    Field f = *this;
    f.has_default = true;
    return f;
  }
  // Absent key: fn().
  constexpr Field or_default(M (*fn)()) const {
    Field f = *this;
    f.has_default = true;
    f.make_default = fn;
    f.has_default_fn = true;
    return f;
  }
  // Read this field through fn from the parsed value instead of its type's reader.
  constexpr Field read_with(Result<M> (*fn)(const Value&)) const {
    Field f = *this;
    f.reader = fn;
    f.has_reader = true;
    return f;
  }
  // Write this field as fn(value) instead of through its type's writer.
  constexpr Field write_with(Value (*fn)(const M&)) const {
    Field f = *this;
    f.writer = fn;
    f.has_writer = true;
    return f;
  }
  // An optional field holding none is left out when written (otherwise written as null).
  constexpr Field skip_if_none() const {
    Field f = *this;
    f.skip_none = true;
    return f;
  }
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member) {
  Field<C, M> f;
  f.key = key;
  f.member = member;
  return f;
}

}  // namespace halvo::json

// A record whose keys are its members' names says each name once. In a header,
//
//   HALVO_JSON_EXTERN_RECORD_OF(halvo::token_commands, StoreTokensRequest,
//                               HALVO_FIELDS(access_token, refresh_token),
//                               field("provider_name", &C::provider_name).alias("provider"),
//                               HALVO_FIELDS(expires_in));
//
// is the description and its extern declaration (json.h)
//
//   template <>
//   struct halvo::json::Record<halvo::token_commands::StoreTokensRequest> {
//     using C = halvo::token_commands::StoreTokensRequest;
//     static constexpr std::string_view name = "StoreTokensRequest";
//     static constexpr Keys keys = Keys::as_declared;
//     static constexpr auto fields = std::make_tuple(
//         field("access_token", &C::access_token), field("refresh_token", &C::refresh_token),
//         field("provider_name", &C::provider_name).alias("provider"), field("expires_in", &C::expires_in));
//   };
//   HALVO_JSON_EXTERN_RECORD(halvo::token_commands::StoreTokensRequest);
//
// HALVO_JSON_RECORD_OF writes the description alone (a record described in a .cpp); the CAMEL
// forms write Keys::camel_case. Like the description they write, they stand outside every
// namespace. The record is named as the type is written in TYPE (a member of NS). The fields
// are the arguments after TYPE, in the order they are written: HALVO_FIELDS(a, b) stands for
// field("a", &C::a), field("b", &C::b) (at most 32 names, more do not compile; a longer record
// gives two lists), and a field whose key is not its member's name, or that has options, is a
// field(...) of its own on C. A record named otherwise than its type, with defaults = true or of a
// class template is described by hand, where its fields can still be HALVO_FIELDS after
// `using C = T;`, as in a function that makes a record's fields.
#define HALVO_JSON_RECORD_OF(NS, TYPE, ...) HALVO_JSON_DESCRIBE_(NS, TYPE, as_declared, __VA_ARGS__)
#define HALVO_JSON_CAMEL_RECORD_OF(NS, TYPE, ...) HALVO_JSON_DESCRIBE_(NS, TYPE, camel_case, __VA_ARGS__)
#define HALVO_JSON_EXTERN_RECORD_OF(NS, TYPE, ...) \
  HALVO_JSON_RECORD_OF(NS, TYPE, __VA_ARGS__);     \
  HALVO_JSON_EXTERN_RECORD(NS::TYPE)
#define HALVO_JSON_EXTERN_CAMEL_RECORD_OF(NS, TYPE, ...) \
  HALVO_JSON_CAMEL_RECORD_OF(NS, TYPE, __VA_ARGS__);     \
  HALVO_JSON_EXTERN_RECORD(NS::TYPE)
#define HALVO_FIELDS(...) HALVO_JSON_FIELDS_1_(__VA_ARGS__)

#define HALVO_JSON_DESCRIBE_(NS, TYPE, KEYS, ...)                  \
  template <>                                                      \
  struct halvo::json::Record<NS::TYPE> {                           \
    using C = NS::TYPE;                                            \
    static constexpr std::string_view name = #TYPE;                \
    static constexpr Keys keys = Keys::KEYS;                       \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);   \
  }
#define HALVO_JSON_FIELD_(m) ::halvo::json::field(#m, &C::m)
#define HALVO_JSON_FIELDS_1_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_2_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_2_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_3_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_3_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_4_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_4_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_5_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_5_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_6_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_6_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_7_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_7_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_8_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_8_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_9_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_9_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_10_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_10_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_11_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_11_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_12_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_12_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_13_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_13_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_14_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_14_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_15_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_15_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_16_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_16_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_17_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_17_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_18_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_18_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_19_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_19_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_20_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_20_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_21_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_21_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_22_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_22_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_23_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_23_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_24_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_24_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_25_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_25_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_26_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_26_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_27_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_27_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_28_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_28_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_29_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_29_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_30_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_30_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_31_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_31_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_FIELDS_32_(__VA_ARGS__))
#define HALVO_JSON_FIELDS_32_(m, ...) HALVO_JSON_FIELD_(m) __VA_OPT__(, HALVO_JSON_TOO_MANY_NAMES_(__VA_ARGS__))
#define HALVO_JSON_TOO_MANY_NAMES_(...) \
  [] { static_assert(false, "one HALVO_FIELDS takes at most 32 names: give the rest in a second one"); }()
