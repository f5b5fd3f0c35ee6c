#pragma once
// What a hand-written Codec<T> is made of: the two roads it reads from, the error builders
// (errors.h), the writer's pieces (writer.h), and the helpers most hand-written codecs are
// built on. json.h includes this header; a type that needs no more than a record
// description or enumeration names needs nothing from it.
//
// Every Codec<T> has
//   static ReadResult<T> read(const ValueIn& in);   the value road: in.v is the parsed value
//   static ReadResult<T> read(TextIn& in);          the text road: the reader stands before the value
//   static void write(std::string& out, const T&);  appends compact JSON text
//   static Value to_value(const T&);                a Value
// A reader's error built without a position (read_error) takes the reader's position on the
// text road once it is handed back (TextIn::fix). Before a hand-written reader goes one
// level down it calls in.enter() (both roads), so the nesting limit holds; on the text road
// in.leave() follows the level's end.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "support/json/errors.h"
#include "support/json/numbers.h"
#include "support/json/text_in.h"
#include "support/json/value.h"
#include "support/json/writer.h"
#include "support/result.h"

namespace halvo::json {

template <class T, class = void>
struct Codec;  // reader and writer of one type; specialise for a hand-written type

// A parsed value being read. `content`: a value set aside by an enclosing reader (see TextIn).
struct ValueIn {
  const Value& v;
  bool content = false;
  int depth = max_depth;

  ValueIn child(const Value& c) const { return ValueIn{c, content, depth - 1}; }
  // Before reading the members of an array or object: fails at the nesting limit.
  ReadStatus enter() const {
    if (depth <= 1) return read_error(std::string(syntax_text(Syntax::recursion_limit)));
    return {};
  }
  // The error for a value of the wrong kind ("invalid type: {found}, expected {expected}").
  ReadError invalid_type(std::string_view expected) const { return ReadError{invalid_type_text(v, expected)}; }
};

// Types that hold a value or none, as std::optional does: a field of such a type declared
// .skip_if_none() is left out when written while it holds none. Specialise for a type of
// your own (it needs has_value()):
//   template <> struct halvo::json::is_optional<MaybeText> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Codec for a type read and written through a Value by two plain functions; on the text road
// the reader's errors take the position of the enclosing array, object or record.
//   template <> struct halvo::json::Codec<Money> : halvo::json::ValueCodec<Money, read_money, money_value> {};
template <class T, Result<T> (*Read)(const Value&), Value (*ToValue)(const T&)>
struct ValueCodec {
  static ReadResult<T> read(const ValueIn& in) {
    auto r = Read(in.v);
    if (!r) return read_error(std::move(r.error()).text());
    return std::move(*r);
  }
  static ReadResult<T> read(TextIn& in) {
    Value v;
    HALVO_TRY(in.any(&v));
    auto r = Read(v);
    if (!r) return read_error(std::move(r.error()).text());
    return std::move(*r);
  }
  static void write(std::string& out, const T& x) { append_value(out, ToValue(x)); }
  static Value to_value(const T& x) { return ToValue(x); }
};

// The reading half of a codec for a type read as another one, F, and made from it (a text
// type read as std::string); errors and their positions are F's. The deriving codec adds
// write and to_value.
//   template <> struct halvo::json::Codec<Name> : halvo::json::ReadsAs<Name, std::string> { ... };
template <class T, class F>
struct ReadsAs {
  static ReadResult<T> read(const ValueIn& in) { return made(Codec<F>::read(in)); }
  static ReadResult<T> read(TextIn& in) { return made(Codec<F>::read(in)); }

 private:
  static ReadResult<T> made(ReadResult<F> r) {
    HALVO_TRY(r);
    return T(std::move(*r));
  }
};

}  // namespace halvo::json
