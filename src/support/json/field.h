#pragma once
// Field descriptors of a record description (see json.h for how a record is described).
#include <array>
#include <cstddef>
#include <string_view>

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
