#pragma once
// The text road: a cursor over JSON text from which values are read straight into their
// types. Each step reports errors with the byte offset where the reader stood.
// Hand-written readers of JSON text walk it with a TextIn of their own (the bridge's
// request reader, the journal listing), and a Codec<T> written by hand reads its text
// road from the one it is given (codec.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "support/json/errors.h"
#include "support/json/value.h"
#include "support/result.h"

namespace halvo::json {

// The errors of the text itself; each has a fixed text (syntax_text).
enum class Syntax : std::uint8_t {
  eof_list,
  eof_object,
  eof_string,
  eof_value,
  expected_colon,
  expected_list_comma_or_end,
  expected_object_comma_or_end,
  expected_ident,
  expected_value,
  invalid_escape,
  invalid_number,
  number_out_of_range,
  invalid_unicode_code_point,
  control_character,
  key_must_be_a_string,
  lone_leading_surrogate,
  trailing_comma,
  trailing_characters,
  unexpected_end_of_hex_escape,
  recursion_limit,
};

std::string_view syntax_text(Syntax c);

// A number as the text gives it: integers and floats kept apart.
struct Number {
  enum Kind : std::uint8_t { u64, i64, f64 } kind = u64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

std::string found_number(const Number& n);

class TextIn {
 public:
  // `content`: the text is a value set aside by an enclosing reader and read afterwards
  // (a record given as a too-long array then reports "{N} elements in sequence").
  explicit TextIn(std::string_view text, int depth_left = max_depth, bool content = false)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), depth_(depth_left), content_(content) {}

  // Skips blanks; the next byte or -1 at the end.
  int peek_ws() {
    while (p_ < end_) {
      char c = *p_;
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++p_;
      } else {
        return static_cast<unsigned char>(c);
      }
    }
    return -1;
  }
  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  void eat() { ++p_; }
  std::size_t pos() const { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  std::string_view text() const { return {begin_, size()}; }
  bool content() const { return content_; }
  int depth_left() const { return depth_; }

  ReadError error(Syntax c) const { return ReadError{std::string(syntax_text(c)), pos()}; }
  ReadError peek_error(Syntax c) const {
    return ReadError{std::string(syntax_text(c)), pos() < size() ? pos() + 1 : size()};
  }
  std::unexpected<ReadError> fail(Syntax c) const { return std::unexpected<ReadError>(error(c)); }
  std::unexpected<ReadError> peek_fail(Syntax c) const { return std::unexpected<ReadError>(peek_error(c)); }
  // An error that arose without a position gets the reader's current one.
  void fix(ReadError& e) const {
    if (e.at == no_position) e.at = pos();
  }

  // After the first letter of true/false/null has been eaten.
  ReadStatus ident(std::string_view rest);
  // After the minus sign (if any) has been eaten.
  ReadResult<Number> number(bool positive);
  // After the opening quote has been eaten. The text either lies in the input or in scratch.
  ReadResult<std::string_view> str(std::string& scratch);
  // Appends the string's text to out.
  ReadStatus str_into(std::string& out);

  // The error for a value of the wrong kind at the reader's position: consumes a scalar to
  // describe it, leaves an array or object in place.
  ReadError invalid_type(std::string_view expected);

  // Nesting of arrays and objects.
  ReadStatus enter() {
    if (--depth_ == 0) return peek_fail(Syntax::recursion_limit);
    return {};
  }
  void leave() { ++depth_; }

  ReadStatus end_seq();
  ReadStatus end_map();
  ReadStatus end();  // only blanks may follow

  // Inside an array: true when another element follows (the reader stands at it).
  ReadResult<bool> seq_next(bool& first);
  // Inside an object: true when a key follows (the reader stands at its quote). Readers of
  // an object's members walk them with `members`.
  ReadResult<bool> map_next(bool& first);
  // Reads the key at the reader's quote.
  ReadResult<std::string_view> map_key(std::string& scratch) {
    eat();
    return str(scratch);
  }
  ReadStatus colon();

  // Walks the members of an object whose opening brace has been eaten, up to its closing
  // brace, which it leaves for end_map. For each member its key is read (into `scratch`
  // where it holds escapes), `check(key)` may refuse the key while the reader still stands
  // before its colon, the colon is read, and `value(key)` reads the member's value. The
  // first error of a step ends the walk and is its result.
  template <class CheckKey, class ReadValue>
  ReadStatus members(std::string& scratch, CheckKey&& check, ReadValue&& value) {
    bool first = true;
    for (;;) {
      HALVO_ASSIGN_OR_RETURN(auto more, map_next(first));
      if (!more) return {};
      HALVO_ASSIGN_OR_RETURN(auto key, map_key(scratch));
      if (auto r = check(key); !r) return r;
      if (auto r = colon(); !r) return r;
      if (auto r = value(key); !r) return r;
    }
  }
  // The same, taking every key.
  template <class ReadValue>
  ReadStatus members(std::string& scratch, ReadValue&& value) {
    return members(scratch, [](std::string_view) -> ReadStatus { return {}; }, value);
  }

  // Skips one value of any kind, without nesting limit.
  ReadStatus skip();
  // Reads one value of any kind into out (null out: checks it only), within the nesting limit.
  ReadStatus any(Value* out);
  // Checks one value of any kind and gives its text.
  ReadResult<std::string_view> capture();

 private:
  ReadStatus ignore_integer();
  ReadStatus ignore_str();
  ReadStatus hex4(std::uint16_t& out);
  ReadStatus escape(std::string& out);

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_;
  bool content_;
  std::string scratch_;
};

}  // namespace halvo::json
