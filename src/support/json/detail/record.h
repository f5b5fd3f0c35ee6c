#pragma once
// Readers and writers of described records (Record<T>), derived from the field table.
//
// The work is done by plain functions over a table of the record's fields (record.cpp):
// each field is its key, where its member lies in the object, and the readers and writers
// of the member's type (MemberOps, one per type, shared by every record that holds one).
// So a record costs the compiler its table and a few lines, not a reader and a writer for
// each of its fields; only a field with a reader, writer or default of its own adds one
// small function.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/result.h"

namespace halvo::json {
namespace detail {

std::string camel_case(std::string_view snake);

// A function pointer of any type, cast back to its own type by the one that stored it.
using AnyFn = void (*)();

// What a record does with a member of one type, given the member's address.
struct MemberOps {
  ReadStatus (*read_text)(void* m, TextIn& in);
  ReadStatus (*read_value)(void* m, const ValueIn& in);
  void (*write)(std::string& out, const void* m);
  Value (*to_value)(const void* m);
  void (*reset)(void* m);               // m = M{}
  bool (*holds_none)(const void* m);    // set only where M is a std::optional
};

template <class M>
struct MemberCodec {
  static ReadStatus read_text(void* m, TextIn& in) {
    HALVO_ASSIGN_OR_RETURN(auto r, Codec<M>::read(in));
    *static_cast<M*>(m) = std::move(r);
    return {};
  }
  static ReadStatus read_value(void* m, const ValueIn& in) {
    HALVO_ASSIGN_OR_RETURN(auto r, Codec<M>::read(in));
    *static_cast<M*>(m) = std::move(r);
    return {};
  }
  static void write(std::string& out, const void* m) { Codec<M>::write(out, *static_cast<const M*>(m)); }
  static Value to_value(const void* m) { return Codec<M>::to_value(*static_cast<const M*>(m)); }
  static void reset(void* m) { *static_cast<M*>(m) = M{}; }
  static bool holds_none(const void* m) {
    if constexpr (is_optional<M>::value) {
      return !static_cast<const M*>(m)->has_value();
    } else {
      return false;
    }
  }
  // The type's own readers where a field reads through them, its writers where a field
  // writes through them (a field with a reader and a writer of its own may hold a type
  // that has no codec at all).
  template <bool Reads, bool Writes>
  static constexpr MemberOps make_ops() {
    MemberOps o{nullptr, nullptr, nullptr, nullptr, &reset, nullptr};
    if constexpr (is_optional<M>::value) o.holds_none = &holds_none;
    if constexpr (Reads) {
      o.read_text = &read_text;
      o.read_value = &read_value;
    }
    if constexpr (Writes) {
      o.write = &write;
      o.to_value = &to_value;
    }
    return o;
  }
  template <bool Reads, bool Writes>
  static constexpr MemberOps ops = make_ops<Reads, Writes>();

  // A field's own reader, writer and default, stored as AnyFn.
  static ReadStatus read_with(AnyFn fn, void* m, const Value& v) {
    auto r = reinterpret_cast<Result<M> (*)(const Value&)>(fn)(v);
    if (!r) return read_error(std::move(r.error()).text());
    *static_cast<M*>(m) = std::move(*r);
    return {};
  }
  static Value write_with(AnyFn fn, const void* m) {
    return reinterpret_cast<Value (*)(const M&)>(fn)(*static_cast<const M*>(m));
  }
  static void make_default(AnyFn fn, void* m) { *static_cast<M*>(m) = reinterpret_cast<M (*)()>(fn)(); }
};

// One field of a record as the readers and writers see it.
struct FieldSlot {
  std::size_t offset = 0;  // of the member within the record
  const MemberOps* ops = nullptr;
  bool has_default = false;
  bool skip_none = false;
  AnyFn reader = nullptr;
  ReadStatus (*apply_reader)(AnyFn, void*, const Value&) = nullptr;
  AnyFn writer = nullptr;
  Value (*apply_writer)(AnyFn, const void*) = nullptr;
  AnyFn make_default = nullptr;
  void (*apply_default)(AnyFn, void*) = nullptr;
};

// A record's fields and the texts its readers and writers need, made once per record.
struct RecordInfo {
  std::vector<std::string> keys;     // the wire key of each field
  std::vector<std::string> prefix;   // "\"key\":" as written
  std::vector<FieldSlot> slots;
  // Every accepted key -> its code: the field's index for its own key and aliases,
  // -2 - index for its fallback key.
  std::vector<std::pair<std::string, int>> lookup;
  std::unordered_map<std::string_view, int> index;  // for records with many keys
  std::vector<std::pair<std::size_t, std::string>> fallbacks;  // field -> its fallback key
  std::string expect_struct;
  std::string expect_length;
  bool keeps_defaults = false;  // absent fields keep the values of a default-constructed record

  // The field a key names (also as its fallback), or -1.
  int find(std::string_view key) const {
    const int code = match(key);
    return code >= -1 ? code : -2 - code;
  }
  // The key's code in `lookup`, or -1 for a key that names no field.
  int match(std::string_view key) const {
    if (index.empty()) {
      for (const auto& [k, i] : lookup)
        if (k == key) return i;
      return -1;
    }
    auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
  }

  // Adds a field in declared order, under its declared key (in camelCase where `camel`);
  // `fallback` is empty for a field without one.
  void add(std::string_view declared, bool camel, const std::string_view* aliases, std::size_t alias_count,
           std::string_view fallback, FieldSlot slot);
  void finish(std::string_view name);
};

// The record at `obj`, read into from the text (either form) or a parsed value, or written.
ReadStatus read_record(const RecordInfo& info, void* obj, TextIn& in);
ReadStatus read_record(const RecordInfo& info, void* obj, const ValueIn& in);
void write_record(const RecordInfo& info, const void* obj, std::string& out);
// Field i as the record's writer writes it, with its comma unless it is the first.
void write_record_field(const RecordInfo& info, const void* obj, std::size_t i, std::string& out, bool& first);
Value record_value(const RecordInfo& info, const void* obj);

template <class T>
struct RecordCodec {
  using D = Record<T>;
  using Fields = std::remove_cvref_t<decltype(D::fields)>;
  static constexpr std::size_t N = std::tuple_size_v<Fields>;

  static const RecordInfo& info();

  static ReadResult<T> read(TextIn& in);
  static ReadResult<T> read(const ValueIn& in);
  static void write(std::string& out, const T& x) { write_record(info(), &x, out); }
  static Value to_value(const T& x) { return record_value(info(), &x); }

  static void write_field(std::size_t i, std::string& out, const T& x, bool& first) {
    write_record_field(info(), &x, i, out, first);
  }

 private:
  static RecordInfo build();

  static constexpr bool camel_keys() {
    if constexpr (requires { D::keys; }) {
      return D::keys == Keys::camel_case;
    } else {
      return false;
    }
  }

  template <std::size_t I>
  static void add_field(RecordInfo& in, const T& probe) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    FieldSlot s;
    s.offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*(f.member))) -
                                        reinterpret_cast<const char*>(&probe));
    s.ops = &MemberCodec<M>::template ops<!f.has_reader, !f.has_writer>;
    s.has_default = f.has_default;
    s.skip_none = f.skip_none;
    if constexpr (f.has_reader) {
      s.reader = reinterpret_cast<AnyFn>(f.reader);
      s.apply_reader = &MemberCodec<M>::read_with;
    }
    if constexpr (f.has_writer) {
      s.writer = reinterpret_cast<AnyFn>(f.writer);
      s.apply_writer = &MemberCodec<M>::write_with;
    }
    if constexpr (f.has_default_fn) {
      s.make_default = reinterpret_cast<AnyFn>(f.make_default);
      s.apply_default = &MemberCodec<M>::make_default;
    }
    in.add(f.key, camel_keys(), f.aliases.data(), f.alias_count, f.fallback_key, s);
  }
};

// The readers and writers are defined apart from the class, so that a record whose
// codec is compiled once (HALVO_JSON_EXTERN_RECORD) is not compiled again where it is used.
template <class T>
const RecordInfo& RecordCodec<T>::info() {
  static const RecordInfo i = build();
  return i;
}

template <class T>
RecordInfo RecordCodec<T>::build() {
  RecordInfo in;
  if constexpr (requires { D::defaults; }) in.keeps_defaults = D::defaults;
  const T probe{};
  [&]<std::size_t... I>(std::index_sequence<I...>) { (add_field<I>(in, probe), ...); }(std::make_index_sequence<N>{});
  in.finish(D::name);
  return in;
}

template <class T>
ReadResult<T> RecordCodec<T>::read(TextIn& in) {
  T obj{};
  HALVO_TRY(read_record(info(), &obj, in));
  return obj;
}

template <class T>
ReadResult<T> RecordCodec<T>::read(const ValueIn& in) {
  T obj{};
  HALVO_TRY(read_record(info(), &obj, in));
  return obj;
}

}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<detail::Described<T>>> : detail::RecordCodec<T> {};

}  // namespace halvo::json

// After a record's description in its header: the record's codec is compiled in one
// file only, the one that says HALVO_JSON_RECORD_INSTANCE for it; everywhere else its
// readers and writers are called, not compiled again.
#define HALVO_JSON_EXTERN_RECORD(...) extern template struct halvo::json::detail::RecordCodec<__VA_ARGS__>
#define HALVO_JSON_RECORD_INSTANCE(...) template struct halvo::json::detail::RecordCodec<__VA_ARGS__>
