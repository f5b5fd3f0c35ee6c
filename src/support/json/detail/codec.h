/*
 * Turns C++ values into JSON and back, with a Codec specialisation for each kind of type and free
 * functions at the end that pick one by T. A number is first read as a Number, from text or from a
 * Value, and then narrowed to the target, so both roads share one set of range checks. Containers
 * hand their elements to the element type's codec and call enter() before going down, which keeps
 * the nesting limit. Errors made without a position get the reader's through fix() on the text
 * road.
 */
#pragma once
// The layer's own codecs: the plain types, containers and enumerations (the contract every
// Codec<T> keeps is in codec.h).
#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "support/json/codec.h"

namespace halvo::json {
namespace detail {

// Reads the number at the reader (any JSON number), errors with position.
ReadResult<Number> text_number(TextIn& in, std::string_view expected);
// The number held by a Value (integers that are not negative count as unsigned).
bool value_number(const Value& v, Number& out);

// The name used in error messages. The usize and isize tests come first, since the width tests
// below would name those types by their size.
template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, usize>) {
    return "usize";
  } else if constexpr (std::is_same_v<I, isize>) {
    return "isize";
  } else if constexpr (std::is_signed_v<I>) {
    if constexpr (sizeof(I) == 1) return "i8";
    else if constexpr (sizeof(I) == 2) return "i16";
    else if constexpr (sizeof(I) == 4) return "i32";
    else return "i64";
  } else {
    if constexpr (sizeof(I) == 1) return "u8";
    else if constexpr (sizeof(I) == 2) return "u16";
    else if constexpr (sizeof(I) == 4) return "u32";
    else return "u64";
  }
}

// Converts only if the value fits; nothing wraps or is cut off. For an 8-bit unsigned target 255
// passes, while 300 and -1 give an invalid value error that names the number and the type.
template <class I>
ReadResult<I> integer_from(const Number& n) {
  constexpr auto name = integer_name<I>();
  switch (n.kind) {
    case Number::u64:
      if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(n.u);
      return read_error(invalid_value(found_integer(n.u), name));
    case Number::i64:
      // Only the lower bound is tested, because value_number uses i64 for negative numbers alone.
      // An unsigned target skips the test and falls through to the error.
      if constexpr (std::is_signed_v<I>) {
        if (n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) return static_cast<I>(n.i);
      }
      return read_error(invalid_value(found_integer(n.i), name));
    case Number::f64: break;
  }
  // Reached for floats only. Even a whole one such as 1.0 is refused, as a wrong type and not as a
  // value out of range.
  return read_error(invalid_type(found_float(n.f), name));
}

// Integers beyond 2^53 are rounded to a double that can hold them: 9007199254740993 becomes
// 9007199254740992.
inline double number_as_double(const Number& n) {
  switch (n.kind) {
    case Number::u64: return static_cast<double>(n.u);
    case Number::i64: return static_cast<double>(n.i);
    case Number::f64: return n.f;
  }
  return 0;
}

// True for a type whose Record specialisation has `fields`, so a type is described by specialising
// Record and needs no base class or registration.
template <class T>
concept Described = requires { Record<T>::fields; };
// Both halves are needed: the type is an enum and EnumNames lists its values. An enum without a
// list gets no codec from this header.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

}  // namespace detail

// ---- primitives -------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static ReadResult<bool> read(const ValueIn& in);
  static ReadResult<bool> read(TextIn& in);
  static void write(std::string& out, bool x) { out += x ? "true" : "false"; }
  static Value to_value(bool x);
};

// bool has its own codec above, and the character types are left out so that a char is not
// silently written as its number. The 8-bit integer types are signed and unsigned char, not char,
// and so stay included.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
                                 !std::is_same_v<I, wchar_t> && !std::is_same_v<I, char8_t> &&
                                 !std::is_same_v<I, char16_t> && !std::is_same_v<I, char32_t>>> {
  static ReadResult<I> read(const ValueIn& in) {
    Number n;
    if (!detail::value_number(in.v, n)) return std::unexpected(in.invalid_type(detail::integer_name<I>()));
    return detail::integer_from<I>(n);
  }
  static ReadResult<I> read(TextIn& in) {
    HALVO_ASSIGN_OR_RETURN(auto n, detail::text_number(in, detail::integer_name<I>()));
    auto r = detail::integer_from<I>(n);
    // integer_from knows nothing of the text, so its range error has no position until the reader
    // adds one.
    if (!r) in.fix(r.error());
    return r;
  }
  static void write(std::string& out, I x) {
    // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
    // room and its error code needs no check.
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, x);
    out.append(b, r.ptr);
  }
  // Negative numbers are stored as signed and all others as unsigned, the same split value_number
  // makes when reading. A signed 5 and an unsigned 5 thus give the same kind of Value.
  static Value to_value(I x) {
    if constexpr (std::is_signed_v<I>) {
      if (x < 0) return Value(static_cast<std::int64_t>(x));
    }
    return Value(static_cast<std::uint64_t>(x));
  }
};

template <>
struct Codec<double> {
  static ReadResult<double> read(const ValueIn& in);
  static ReadResult<double> read(TextIn& in) {
    HALVO_ASSIGN_OR_RETURN(auto n, detail::text_number(in, "f64"));
    // Accepts integers too, so `3` and `3.0` read alike.
    return detail::number_as_double(n);
  }
  static void write(std::string& out, double x) { append_f64(out, x); }
  static Value to_value(double x);
};

template <>
struct Codec<float> {
  static ReadResult<float> read(const ValueIn& in);
  static ReadResult<float> read(TextIn& in) {
    HALVO_ASSIGN_OR_RETURN(auto n, detail::text_number(in, "f32"));
    return narrow_to_float(detail::number_as_double(n));
  }
  static void write(std::string& out, float x) { append_f32(out, x); }
  static Value to_value(float x);
};

template <>
struct Codec<std::string> {
  static ReadResult<std::string> read(const ValueIn& in);
  static ReadResult<std::string> read(TextIn& in);
  static void write(std::string& out, const std::string& x) { append_string(out, x); }
  static Value to_value(const std::string& x);
};

// Any JSON value.
template <>
struct Codec<Value> {
  static ReadResult<Value> read(const ValueIn& in);
  static ReadResult<Value> read(TextIn& in);
  static void write(std::string& out, const Value& x) { append_value(out, x); }
  static Value to_value(const Value& x);
};

// A JSON value in insertion order: written in that order; read values take byte order.
template <>
struct Codec<OrderedValue> {
  static ReadResult<OrderedValue> read(const ValueIn& in);
  static ReadResult<OrderedValue> read(TextIn& in);
  static void write(std::string& out, const OrderedValue& x) { append_value(out, x); }
  static Value to_value(const OrderedValue& x);
};

// The unit value: written as null, read from null only.
template <>
struct Codec<std::monostate> {
  static ReadResult<std::monostate> read(const ValueIn& in);
  static ReadResult<std::monostate> read(TextIn& in);
  static void write(std::string& out, std::monostate) { out += "null"; }
  static Value to_value(std::monostate);
};

// ---- containers -------------------------------------------------------------------------------

template <class T>
struct Codec<std::optional<T>> {
  // null is taken here and never reaches the codec of T. Everything else is read by that codec, so
  // its errors speak of T and not of an optional.
  static ReadResult<std::optional<T>> read(const ValueIn& in) {
    if (in.v.is_null()) return std::optional<T>();
    HALVO_ASSIGN_OR_RETURN(auto r, Codec<T>::read(in));
    return std::optional<T>(std::move(r));
  }
  static ReadResult<std::optional<T>> read(TextIn& in) {
    // No other JSON value begins with `n`, so one character decides. The end of the text falls
    // through to T's reader, which reports it.
    if (in.peek_ws() == 'n') {
      in.eat();
      HALVO_TRY(in.ident("ull"));
      return std::optional<T>();
    }
    HALVO_ASSIGN_OR_RETURN(auto r, Codec<T>::read(in));
    return std::optional<T>(std::move(r));
  }
  static void write(std::string& out, const std::optional<T>& x) {
    if (x) {
      Codec<T>::write(out, *x);
    } else {
      out += "null";
    }
  }
  static Value to_value(const std::optional<T>& x) { return x ? Codec<T>::to_value(*x) : Value(); }
};

template <class T>
struct Codec<std::vector<T>> {
  // The first element that fails ends the read with its error, and the elements read so far are
  // dropped.
  static ReadResult<std::vector<T>> read(const ValueIn& in) {
    if (!in.v.is_array()) return std::unexpected(in.invalid_type("a sequence"));
    HALVO_TRY(in.enter());
    std::vector<T> out;
    out.reserve(in.v.size());
    for (const auto& e : in.v) {
      // child() hands down one level less of depth, so each nested array comes closer to the limit
      // that enter() checks.
      HALVO_ASSIGN_OR_RETURN(auto r, Codec<T>::read(in.child(e)));
      out.push_back(std::move(r));
    }
    return out;
  }
  static ReadResult<std::vector<T>> read(TextIn& in) {
    int c = in.peek_ws();
    if (c == -1) return in.peek_fail(Syntax::eof_value);
    // Starts as an empty vector that the loop fills in place, and becomes the error if something
    // fails.
    ReadResult<std::vector<T>> r;
    if (c == '[') {
      HALVO_TRY(in.enter());
      in.eat();
      bool first = true;
      for (;;) {
        auto more = in.seq_next(first);
        if (!more) {
          // Breaks instead of returning, so that the leave() below still balances the enter()
          // above.
          r = std::unexpected(std::move(more.error()));
          break;
        }
        if (!*more) break;
        auto e = Codec<T>::read(in);
        if (!e) {
          r = std::unexpected(std::move(e.error()));
          break;
        }
        r->push_back(std::move(*e));
      }
      in.leave();
      // Runs after a failure as well, but its own error counts only if the elements were read
      // without one; the first error wins.
      auto end = in.end_seq();
      if (r && !end) r = std::unexpected(std::move(end.error()));
    } else {
      r = std::unexpected(in.invalid_type("a sequence"));
    }
    // Covers the errors from each branch above, including the one for a value that is no array.
    if (!r) in.fix(r.error());
    return r;
  }
  static void write(std::string& out, const std::vector<T>& x) {
    out += '[';
    bool first = true;
    for (const auto& e : x) {
      if (!first) out += ',';
      first = false;
      Codec<T>::write(out, e);
    }
    out += ']';
  }
  static Value to_value(const std::vector<T>& x) {
    Value out = Value::array();
    for (const auto& e : x) out.push_back(Codec<T>::to_value(e));
    return out;
  }
};

namespace detail {

// Maps from text keys; a key given twice keeps the last value.
template <class M>
struct MapCodec {
  using T = typename M::mapped_type;
  // Follows the same steps as the vector codec, with the keys taken over unchanged as strings.
  static ReadResult<M> read(const ValueIn& in) {
    if (!in.v.is_object()) return std::unexpected(in.invalid_type("a map"));
    HALVO_TRY(in.enter());
    M out;
    for (const auto& [k, e] : in.v.template get_ref<const Value::object_t&>()) {
      HALVO_ASSIGN_OR_RETURN(auto r, Codec<T>::read(in.child(e)));
      out.insert_or_assign(k, std::move(r));
    }
    return out;
  }
  static ReadResult<M> read(TextIn& in) {
    int c = in.peek_ws();
    if (c == -1) return in.peek_fail(Syntax::eof_value);
    ReadResult<M> r;
    if (c == '{') {
      HALVO_TRY(in.enter());
      in.eat();
      std::string scratch;
      // members() drives the loop and calls back once per key. The callback reads the value,
      // because only this codec knows its type, and an error it returns comes back in `walked`.
      auto walked = in.members(scratch, [&](std::string_view k) -> ReadStatus {
        // Copied before the value is read: the view may point into `scratch` or the reader's text
        // and should not be relied on once reading goes on.
        std::string key(k);
        HALVO_ASSIGN_OR_RETURN(auto e, Codec<T>::read(in));
        r->insert_or_assign(std::move(key), std::move(e));
        return {};
      });
      if (!walked) r = std::unexpected(std::move(walked.error()));
      in.leave();
      auto end = in.end_map();
      if (r && !end) r = std::unexpected(std::move(end.error()));
    } else {
      r = std::unexpected(in.invalid_type("a map"));
    }
    if (!r) in.fix(r.error());
    return r;
  }
  // Members come out in the container's own order: sorted by key for std::map, unspecified for
  // std::unordered_map, whose text should therefore not be compared or hashed.
  static void write(std::string& out, const M& x) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : x) {
      if (!first) out += ',';
      first = false;
      append_string(out, k);
      out += ':';
      Codec<T>::write(out, e);
    }
    out += '}';
  }
  static Value to_value(const M& x) {
    Value out = Value::object();
    // Works on the underlying object directly, so each entry is set by key without going through
    // Value's own interface.
    auto& o = out.get_ref<Value::object_t&>();
    for (const auto& [k, e] : x) o.insert_or_assign(k, Codec<T>::to_value(e));
    return out;
  }
};

}  // namespace detail

template <class T>
struct Codec<std::map<std::string, T>> : detail::MapCodec<std::map<std::string, T>> {};
template <class T>
struct Codec<std::unordered_map<std::string, T>> : detail::MapCodec<std::unordered_map<std::string, T>> {};

// ---- enumerations without data ----------------------------------------------------------------

template <class E>
struct Codec<E, std::enable_if_t<detail::NamedEnum<E>>> {
  // The table of value and name pairs that every function here searches. The searches are linear
  // and take the first match, so where a value or a name is listed twice, the earlier entry
  // decides.
  static constexpr auto& values = EnumNames<E>::values;
  static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(EnumNames<E>::values)>>;

  // Pulls the names out of the pairs, because unknown_variant wants a plain array of them to list
  // in its message.
  static std::array<std::string_view, N> names() {
    std::array<std::string_view, N> n{};
    for (std::size_t i = 0; i < N; ++i) n[i] = values[i].second;
    return n;
  }
  // Names are compared exactly, case included.
  static ReadResult<E> find(std::string_view s) {
    for (const auto& [e, name] : values)
      if (name == s) return e;
    auto n = names();
    return read_error(unknown_variant(s, n.data(), N));
  }
  // A value missing from the table gives an empty view, which write() and to_value() then put out
  // as an empty string.
  static std::string_view name_of(E e) {
    for (const auto& [v, name] : values)
      if (v == e) return name;
    return {};
  }
  // Two spellings are accepted: the name as a string, "red", and an object with the name as its
  // only key and null as its value, {"red": null}. Writing uses the string form only.
  static ReadResult<E> read(const ValueIn& in) {
    if (in.v.is_string()) return find(in.v.template get_ref<const std::string&>());
    if (in.v.is_object()) {
      // Checked before begin() is used, so the empty object is turned away here as well.
      if (in.v.size() != 1) return read_error(invalid_value("map", "map with a single key"));
      auto it = in.v.begin();
      auto r = find(it.key());
      if (!r) return r;
      if (!it.value().is_null()) return read_error(invalid_type_text(it.value(), "unit"));
      return r;
    }
    return std::unexpected(in.invalid_type("string or map"));
  }
  static ReadResult<E> read(TextIn& in) {
    int c = in.peek_ws();
    if (c == '"') {
      in.eat();
      std::string scratch;
      HALVO_ASSIGN_OR_RETURN(auto s, in.str(scratch));
      auto r = find(s);
      if (!r) in.fix(r.error());
      return r;
    }
    if (c == '{') {
      HALVO_TRY(in.enter());
      in.eat();
      ReadResult<E> r;
      // A key has to be a string, so anything else after the brace, the closing brace of `{}`
      // included, is an error.
      if (in.peek_ws() == '"') {
        in.eat();
        std::string scratch;
        HALVO_ASSIGN_OR_RETURN(auto s, in.str(scratch));
        r = find(s);
        if (!r) {
          // Fixed and returned at once, so the position is that of the unknown name and not of
          // what follows it.
          in.fix(r.error());
          return r;
        }
      } else {
        return std::unexpected(in.invalid_type("variant identifier"));
      }
      HALVO_TRY(in.colon());
      // The value behind the name must be null; reading it as the unit type gives the error for
      // anything else.
      HALVO_TRY(Codec<std::monostate>::read(in));
      in.leave();
      int e = in.peek_ws();
      if (e == '}') {
        in.eat();
        return r;
      }
      // A second member ends up here: after {"red": null the next character is a comma and not the
      // closing brace.
      return in.fail(e == -1 ? Syntax::eof_object : Syntax::expected_value);
    }
    if (c == -1) return in.peek_fail(Syntax::eof_value);
    return in.peek_fail(Syntax::expected_value);
  }
  static void write(std::string& out, E x) { append_string(out, name_of(x)); }
  static Value to_value(E x) { return Value(std::string(name_of(x))); }
};

}  // namespace halvo::json

#include "support/json/detail/record.h"
#include "support/result.h"

namespace halvo::json {

// A parsed value has no text positions, so only the message is passed on.
template <class T>
Result<T> from_value(const Value& v) {
  auto r = Codec<T>::read(ValueIn{v});
  if (!r) return fail(std::move(r.error().msg));
  return std::move(*r);
}

template <class T>
Result<T> from_text(std::string_view text) {
  TextIn in(text);
  auto r = Codec<T>::read(in);
  if (r) {
    // A value that was read well is still refused if the reader's end check fails, so the whole
    // text has to be one value.
    if (auto e = in.end(); !e) r = std::unexpected(std::move(e.error()));
  }
  if (!r) {
    // The error must have its position before with_position combines it with the text.
    in.fix(r.error());
    return fail(with_position(r.error(), text));
  }
  return std::move(*r);
}

template <class T>
Value to_value(const T& x) {
  return Codec<T>::to_value(x);
}

template <class T>
std::string to_text(const T& x) {
  std::string out;
  Codec<T>::write(out, x);
  return out;
}

template <class T>
void append_text(std::string& out, const T& x) {
  Codec<T>::write(out, x);
}

// Writes the fields with indices From up to but not including To; <0, 2> writes fields 0 and 1.
// `first` belongs to the caller and is passed through each field, so several calls, with other
// members between them, can share one object and still get their commas right. The braces are the
// caller's to write.
template <std::size_t From, std::size_t To, class T>
void append_fields(std::string& out, const T& x, bool& first) {
  static_assert(From <= To && To <= detail::RecordCodec<T>::N, "fields beyond the record");
  for (std::size_t i = From; i < To; ++i) detail::RecordCodec<T>::write_field(i, out, x, first);
}

template <class T>
std::optional<std::size_t> field_index(std::string_view key) {
  const int i = detail::RecordCodec<T>::info().find(key);
  // find() reports an unknown key as a negative number, which must not reach the cast to an
  // unsigned index.
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// The index is used as given, without a range check; pass one obtained from field_index for the
// same T.
template <class T>
std::string_view field_prefix(std::size_t i) {
  return detail::RecordCodec<T>::info().prefix[i];
}

// Lays out the finished compact text instead of writing the value in a second way, so both forms
// hold the same content.
template <class T>
std::string to_pretty_text(const T& x) {
  return indent(to_text(x));
}

}  // namespace halvo::json
