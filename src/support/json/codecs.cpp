/*
 * Holds the non-template half of the JSON codecs: the readers of the plain types on both roads,
 * their conversions to Value, and the wording for a value of the wrong kind. Text readers look at
 * the first character after white space, choose by it, and leave the rest of the token to TextIn.
 * Numbers from either road become a Number first, so the codecs convert them in one way only.
 */
#include <cmath>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::json {

// Scalars are described with their content and containers by kind alone. The default branch covers
// the library's remaining kinds, such as binary, with the same word as null.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return found_bool(v.get<bool>());
    case Value::value_t::number_unsigned: return found_integer(v.get<std::uint64_t>());
    case Value::value_t::number_integer: return found_integer(v.get<std::int64_t>());
    case Value::value_t::number_float: return found_float(v.get<double>());
    case Value::value_t::string: return found_string(v.get_ref<const std::string&>());
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    default: return "null";
  }
}

std::string invalid_type_text(const Value& v, std::string_view expected) {
  return invalid_type(describe(v), expected);
}

namespace detail {

// Leaves `out` untouched and returns false for anything but a number, and the callers turn that
// into an invalid type error.
bool value_number(const Value& v, Number& out) {
  switch (v.type()) {
    case Value::value_t::number_unsigned:
      out.kind = Number::u64;
      out.u = v.get<std::uint64_t>();
      return true;
    case Value::value_t::number_integer: {
      auto i = v.get<std::int64_t>();
      // A Value may hold 5 as a signed integer. Moving it to u64 leaves i64 for negative numbers
      // only, which integer_from counts on when it checks just the lower bound there.
      if (i >= 0) {
        out.kind = Number::u64;
        out.u = static_cast<std::uint64_t>(i);
      } else {
        out.kind = Number::i64;
        out.i = i;
      }
      return true;
    }
    case Value::value_t::number_float:
      out.kind = Number::f64;
      out.f = v.get<double>();
      return true;
    default: return false;
  }
}

// Accepts a number of any kind; whether it fits the target type is the caller's concern.
// `expected` serves only the error for a value that is no number.
ReadResult<Number> text_number(TextIn& in, std::string_view expected) {
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Syntax::eof_value);
  // The sign is consumed here and passed on as false, while a leading digit stays unread for
  // number(true).
  if (c == '-') {
    in.eat();
    return in.number(false);
  }
  if (c >= '0' && c <= '9') return in.number(true);
  return std::unexpected(in.invalid_type(expected));
}

// An underscore is dropped and raises the next character if that is a lower-case letter:
// "max_line_count" gives "maxLineCount". A digit uses the mark up, so "line_2d" gives "line2d",
// and a leading underscore makes the first letter a capital.
std::string camel_case(std::string_view snake) {
  std::string out;
  out.reserve(snake.size());
  bool up = false;
  for (char c : snake) {
    if (c == '_') {
      up = true;
      continue;
    }
    if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    up = false;
    out += c;
  }
  return out;
}

}  // namespace detail

ReadResult<bool> Codec<bool>::read(TextIn& in) {
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Syntax::eof_value);
  if (c == 't' || c == 'f') {
    // The first letter is already eaten, so only the rest of the word is left to compare.
    in.eat();
    HALVO_TRY(in.ident(c == 't' ? "rue" : "alse"));
    return c == 't';
  }
  return std::unexpected(in.invalid_type("a boolean"));
}

ReadResult<std::string> Codec<std::string>::read(TextIn& in) {
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Syntax::eof_value);
  if (c == '"') {
    // The opening quote has to be consumed first, as str_into continues from inside the string.
    in.eat();
    std::string s;
    HALVO_TRY(in.str_into(s));
    return s;
  }
  return std::unexpected(in.invalid_type("a string"));
}

ReadResult<std::monostate> Codec<std::monostate>::read(TextIn& in) {
  int c = in.peek_ws();
  if (c == -1) return in.peek_fail(Syntax::eof_value);
  if (c == 'n') {
    in.eat();
    HALVO_TRY(in.ident("ull"));
    return std::monostate{};
  }
  return std::unexpected(in.invalid_type("unit"));
}

// JSON has no NaN or infinity, so these become null.
Value Codec<double>::to_value(double x) { return std::isfinite(x) ? Value(x) : Value(); }

// A 32-bit float becomes the 64-bit number of the same value (0.3f -> 0.30000001192092896).
Value Codec<float>::to_value(float x) { return std::isfinite(x) ? Value(static_cast<double>(x)) : Value(); }

// The readers and writers of the plain types live here rather than in the header: their
// bodies use the value type's templates, which every file including the header would
// otherwise instantiate again.
ReadResult<bool> Codec<bool>::read(const ValueIn& in) {
  if (in.v.is_boolean()) return in.v.get<bool>();
  return std::unexpected(in.invalid_type("a boolean"));
}
Value Codec<bool>::to_value(bool x) { return Value(x); }

ReadResult<double> Codec<double>::read(const ValueIn& in) {
  Number n;
  // Integers are accepted as well: 3 reads as 3.0.
  if (!detail::value_number(in.v, n)) return std::unexpected(in.invalid_type("f64"));
  return detail::number_as_double(n);
}

ReadResult<float> Codec<float>::read(const ValueIn& in) {
  Number n;
  if (!detail::value_number(in.v, n)) return std::unexpected(in.invalid_type("f32"));
  // Takes the same path as the text reader, double first and then narrowed, so both roads give the
  // same float.
  return narrow_to_float(detail::number_as_double(n));
}

ReadResult<std::string> Codec<std::string>::read(const ValueIn& in) {
  if (in.v.is_string()) return in.v.get<std::string>();
  return std::unexpected(in.invalid_type("a string"));
}
Value Codec<std::string>::to_value(const std::string& x) { return Value(x); }

ReadResult<Value> Codec<Value>::read(const ValueIn& in) { return in.v; }
ReadResult<Value> Codec<Value>::read(TextIn& in) {
  Value v;
  HALVO_TRY(in.any(&v));
  return v;
}
Value Codec<Value>::to_value(const Value& x) { return x; }

ReadResult<OrderedValue> Codec<OrderedValue>::read(const ValueIn& in) {
  return OrderedValue(in.v);
}
// Goes through Value, so the members' order in the text is already lost when the ordered value is
// built.
ReadResult<OrderedValue> Codec<OrderedValue>::read(TextIn& in) {
  Value v;
  HALVO_TRY(in.any(&v));
  return OrderedValue(v);
}
Value Codec<OrderedValue>::to_value(const OrderedValue& x) { return Value(x); }

ReadResult<std::monostate> Codec<std::monostate>::read(const ValueIn& in) {
  if (in.v.is_null()) return std::monostate{};
  return std::unexpected(in.invalid_type("unit"));
}
Value Codec<std::monostate>::to_value(std::monostate) { return Value(); }

}  // namespace halvo::json
