#pragma once
// Readers and writers of described records (Record<T>), derived from the field table.
#include <array>
#include <cctype>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace halvo::json {
namespace detail {

std::string camel_case(std::string_view snake);

template <class T>
struct RecordCodec {
  using D = Record<T>;
  using Fields = std::remove_cvref_t<decltype(D::fields)>;
  static constexpr std::size_t N = std::tuple_size_v<Fields>;

  template <std::size_t I>
  using FieldAt = std::remove_cvref_t<std::tuple_element_t<I, Fields>>;
  template <std::size_t I>
  using MemberAt = typename FieldAt<I>::Member;

  struct Info {
    std::array<std::string, N> keys;     // the wire key of each field
    std::array<std::string, N> prefix;   // "\"key\":" as written
    std::array<bool, N> has_default{};
    std::vector<std::pair<std::string, int>> lookup;  // every accepted key -> field
    std::unordered_map<std::string_view, int> index;  // for records with many keys
    std::string expect_struct;
    std::string expect_length;

    int find(std::string_view key) const {
      if (index.empty()) {
        for (const auto& [k, i] : lookup)
          if (k == key) return i;
        return -1;
      }
      auto it = index.find(key);
      return it == index.end() ? -1 : it->second;
    }
  };

  static std::string wire(std::string_view declared) {
    if constexpr (requires { D::keys; }) {
      if (D::keys == Keys::camel_case) return camel_case(declared);
    }
    return std::string(declared);
  }

  static Info build();

  static const Info& info();

  // ---- one field ----

  template <std::size_t I>
  static Ok read_field(T& obj, TextIn& in) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = MemberAt<I>;
    if constexpr (f.has_reader) {
      Value v;
      if (auto r = in.any(&v); !r) return r;
      // Its error takes the position of the enclosing record.
      auto m = f.reader(v);
      if (!m) return error(std::move(m.error()));
      obj.*(f.member) = std::move(*m);
      return {};
    } else {
      auto r = Codec<M>::read(in);
      if (!r) return std::unexpected(std::move(r.error()));
      obj.*(f.member) = std::move(*r);
      return {};
    }
  }

  template <std::size_t I>
  static Ok read_field_value(T& obj, const ValueIn& in) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = MemberAt<I>;
    if constexpr (f.has_reader) {
      auto m = f.reader(in.v);
      if (!m) return error(std::move(m.error()));
      obj.*(f.member) = std::move(*m);
      return {};
    } else {
      auto r = Codec<M>::read(in);
      if (!r) return std::unexpected(std::move(r.error()));
      obj.*(f.member) = std::move(*r);
      return {};
    }
  }

  template <std::size_t I>
  static void set_default(T& obj) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = MemberAt<I>;
    if constexpr (f.has_default_fn) {
      obj.*(f.member) = f.make_default();
    } else {
      obj.*(f.member) = M{};
    }
  }

  // Whether the whole record takes the values of a default-constructed T for absent fields.
  static constexpr bool record_defaults() {
    if constexpr (requires { D::defaults; }) {
      return D::defaults;
    } else {
      return false;
    }
  }

  // An object ended without the field.
  template <std::size_t I>
  static Ok missing(T& obj) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = MemberAt<I>;
    if constexpr (record_defaults()) {
      if (!f.has_default) return {};  // keeps the value of T{}
    }
    if (f.has_default) {
      set_default<I>(obj);
      return {};
    }
    if constexpr (is_optional<M>::value) {
      obj.*(f.member) = std::nullopt;
      return {};
    } else {
      return error(missing_field(info().keys[I]));
    }
  }

  // An array ended before the field (`count` elements read).
  template <std::size_t I>
  static Ok short_array(T& obj, std::size_t count) {
    if constexpr (record_defaults()) {
      if (!std::get<I>(D::fields).has_default) return {};
    }
    if (std::get<I>(D::fields).has_default) {
      set_default<I>(obj);
      return {};
    }
    return error(invalid_length(count, info().expect_length));
  }

  using TextFn = Ok (*)(T&, TextIn&);
  using ValueFn = Ok (*)(T&, const ValueIn&);
  using MissingFn = Ok (*)(T&);
  using ShortFn = Ok (*)(T&, std::size_t);

  template <std::size_t... I>
  static constexpr std::array<TextFn, N> text_table(std::index_sequence<I...>) { return {&read_field<I>...}; }
  template <std::size_t... I>
  static constexpr std::array<ValueFn, N> value_table(std::index_sequence<I...>) { return {&read_field_value<I>...}; }
  template <std::size_t... I>
  static constexpr std::array<MissingFn, N> missing_table(std::index_sequence<I...>) { return {&missing<I>...}; }
  template <std::size_t... I>
  static constexpr std::array<ShortFn, N> short_table(std::index_sequence<I...>) { return {&short_array<I>...}; }

  static constexpr auto text_fns = text_table(std::make_index_sequence<N>{});
  static constexpr auto value_fns = value_table(std::make_index_sequence<N>{});
  static constexpr auto missing_fns = missing_table(std::make_index_sequence<N>{});
  static constexpr auto short_fns = short_table(std::make_index_sequence<N>{});

  // ---- text road ----

  static Res<T> visit_map(TextIn& in);

  static Res<T> visit_seq(TextIn& in, bool& first);

  static Res<T> read(TextIn& in);

  // ---- value road ----

  static Res<T> read(const ValueIn& in);

  // ---- writing ----

  template <std::size_t I>
  static void write_field(std::string& out, const T& x, bool& first) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = MemberAt<I>;
    const M& m = x.*(f.member);
    if constexpr (is_optional<M>::value) {
      if (f.skip_none && !m) return;
    }
    if (!first) out += ',';
    first = false;
    out += info().prefix[I];
    if constexpr (f.has_writer) {
      append_value(out, f.writer(m));
    } else {
      Codec<M>::write(out, m);
    }
  }

  template <std::size_t I>
  static void value_field(Value::object_t& o, const T& x) {
    constexpr const auto& f = std::get<I>(D::fields);
    using M = MemberAt<I>;
    const M& m = x.*(f.member);
    if constexpr (is_optional<M>::value) {
      if (f.skip_none && !m) return;
    }
    if constexpr (f.has_writer) {
      o.insert_or_assign(info().keys[I], f.writer(m));
    } else {
      o.insert_or_assign(info().keys[I], Codec<M>::to_value(m));
    }
  }

  static void write(std::string& out, const T& x);

  static Value to_value(const T& x);
};

// The readers and writers are defined apart from the class, so that a record whose
// codec is compiled once (HALVO_JSON_EXTERN_RECORD) is not compiled again where it is used.
template <class T>
const typename RecordCodec<T>::Info& RecordCodec<T>::info() {
  static const Info& i = []() -> const Info& {
    static Info in = build();
    // The index points into the strings of the kept Info, so it is made in place.
    if (in.lookup.size() > 12) {
      for (const auto& [k, idx] : in.lookup) in.index.emplace(std::string_view(k), idx);
    }
    return in;
  }();
  return i;
}

template <class T>
Res<T> RecordCodec<T>::visit_map(TextIn& in) {
  const Info& inf = info();
  T obj{};
  std::array<bool, N> seen{};
  bool first = true;
  std::string scratch;
  for (;;) {
    auto more = in.map_next(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    auto k = in.map_key(scratch);
    if (!k) return std::unexpected(std::move(k.error()));
    int idx = inf.find(*k);
    if (idx >= 0 && seen[static_cast<std::size_t>(idx)]) return error(duplicate_field(inf.keys[static_cast<std::size_t>(idx)]));
    if (auto c = in.colon(); !c) return std::unexpected(std::move(c.error()));
    if (idx < 0) {
      if (auto s = in.skip(); !s) return std::unexpected(std::move(s.error()));
      continue;
    }
    if (auto r = text_fns[static_cast<std::size_t>(idx)](obj, in); !r) return std::unexpected(std::move(r.error()));
    seen[static_cast<std::size_t>(idx)] = true;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i]) {
      if (auto r = missing_fns[i](obj); !r) return std::unexpected(std::move(r.error()));
    }
  }
  return obj;
}

template <class T>
Res<T> RecordCodec<T>::visit_seq(TextIn& in, bool& first) {
  T obj{};
  for (std::size_t i = 0; i < N; ++i) {
    auto more = in.seq_next(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      // The count named is the index of the first missing field without a default.
      for (std::size_t j = i; j < N; ++j) {
        if (auto r = short_fns[j](obj, j); !r) return std::unexpected(std::move(r.error()));
      }
      return obj;
    }
    if (auto r = text_fns[i](obj, in); !r) return std::unexpected(std::move(r.error()));
  }
  return obj;
}

template <class T>
Res<T> RecordCodec<T>::read(TextIn& in) {
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Code::eof_value);
  Res<T> r;
  if (c == '{') {
    if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
    in.eat();
    r = visit_map(in);
    in.leave();
    auto e = in.end_map();
    if (r && !e) r = std::unexpected(std::move(e.error()));
  } else if (c == '[') {
    if (auto d = in.enter(); !d) return std::unexpected(std::move(d.error()));
    in.eat();
    bool first = true;
    r = visit_seq(in, first);
    in.leave();
    if (r && in.content()) {
      // A set-aside value: count what is left and report the whole length.
      std::size_t extra = 0;
      for (;;) {
        auto more = in.seq_next(first);
        if (!more) {
          r = std::unexpected(std::move(more.error()));
          break;
        }
        if (!*more) break;
        if (auto s = in.skip(); !s) {
          r = std::unexpected(std::move(s.error()));
          break;
        }
        ++extra;
      }
      if (r && extra) r = error(invalid_length(N + extra, in_sequence_expectation(N)));
    }
    auto e = in.end_seq();
    if (r && !e) r = std::unexpected(std::move(e.error()));
  } else {
    r = std::unexpected(in.invalid_type(info().expect_struct));
  }
  if (!r) in.fix(r.error());
  return r;
}

template <class T>
Res<T> RecordCodec<T>::read(const ValueIn& in) {
  const Info& inf = info();
  if (in.v.is_object()) {
    if (auto d = value_enter(in); !d) return std::unexpected(std::move(d.error()));
    T obj{};
    std::array<bool, N> seen{};
    for (const auto& [k, v] : in.v.template get_ref<const Value::object_t&>()) {
      int idx = inf.find(k);
      if (idx < 0) continue;
      auto i = static_cast<std::size_t>(idx);
      if (seen[i]) return error(duplicate_field(inf.keys[i]));
      if (auto r = value_fns[i](obj, in.child(v)); !r) return std::unexpected(std::move(r.error()));
      seen[i] = true;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i]) {
        if (auto r = missing_fns[i](obj); !r) return std::unexpected(std::move(r.error()));
      }
    }
    return obj;
  }
  if (in.v.is_array()) {
    if (auto d = value_enter(in); !d) return std::unexpected(std::move(d.error()));
    T obj{};
    const auto& a = in.v.template get_ref<const Value::array_t&>();
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= a.size()) {
        if (auto r = short_fns[i](obj, i); !r) return std::unexpected(std::move(r.error()));
        continue;
      }
      if (auto r = value_fns[i](obj, in.child(a[i])); !r) return std::unexpected(std::move(r.error()));
    }
    if (a.size() > N) {
      return error(invalid_length(a.size(), in.content ? in_sequence_expectation(N) : std::string("fewer elements in array")));
    }
    return obj;
  }
  return value_invalid_type(in.v, inf.expect_struct);
}

template <class T>
void RecordCodec<T>::write(std::string& out, const T& x) {
  out += '{';
  bool first = true;
  [&]<std::size_t... I>(std::index_sequence<I...>) { (write_field<I>(out, x, first), ...); }(std::make_index_sequence<N>{});
  out += '}';
}

template <class T>
Value RecordCodec<T>::to_value(const T& x) {
  Value v = Value::object();
  auto& o = v.get_ref<Value::object_t&>();
  [&]<std::size_t... I>(std::index_sequence<I...>) { (value_field<I>(o, x), ...); }(std::make_index_sequence<N>{});
  return v;
}

template <class T>
typename RecordCodec<T>::Info RecordCodec<T>::build() {
  Info in;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((in.keys[I] = wire(std::get<I>(D::fields).key)), ...);
    ((in.has_default[I] = std::get<I>(D::fields).has_default), ...);
    (
        [&] {
          const auto& f = std::get<I>(D::fields);
          in.lookup.emplace_back(in.keys[I], static_cast<int>(I));
          for (std::size_t a = 0; a < f.alias_count; ++a) in.lookup.emplace_back(std::string(f.aliases[a]), static_cast<int>(I));
        }(),
        ...);
  }(std::make_index_sequence<N>{});
  for (std::size_t k = 0; k < N; ++k) {
    append_string(in.prefix[k], in.keys[k]);
    in.prefix[k] += ':';
  }
  in.expect_struct = struct_expectation(D::name);
  in.expect_length = struct_length_expectation(D::name, N);
  return in;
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

namespace halvo::json {

}  // namespace halvo::json
