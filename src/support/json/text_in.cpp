#include "support/json/text_in.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "support/result.h"
#include "support/text/text.h"

namespace halvo::json {

std::string_view syntax_text(Syntax c) {
  switch (c) {
    case Syntax::eof_list: return "EOF while parsing a list";
    case Syntax::eof_object: return "EOF while parsing an object";
    case Syntax::eof_string: return "EOF while parsing a string";
    case Syntax::eof_value: return "EOF while parsing a value";
    case Syntax::expected_colon: return "expected `:`";
    case Syntax::expected_list_comma_or_end: return "expected `,` or `]`";
    case Syntax::expected_object_comma_or_end: return "expected `,` or `}`";
    case Syntax::expected_ident: return "expected ident";
    case Syntax::expected_value: return "expected value";
    case Syntax::invalid_escape: return "invalid escape";
    case Syntax::invalid_number: return "invalid number";
    case Syntax::number_out_of_range: return "number out of range";
    case Syntax::invalid_unicode_code_point: return "invalid unicode code point";
    case Syntax::control_character: return "control character (\\u0000-\\u001F) found while parsing a string";
    case Syntax::key_must_be_a_string: return "key must be a string";
    case Syntax::lone_leading_surrogate: return "lone leading surrogate in hex escape";
    case Syntax::trailing_comma: return "trailing comma";
    case Syntax::trailing_characters: return "trailing characters";
    case Syntax::unexpected_end_of_hex_escape: return "unexpected end of hex escape";
    case Syntax::recursion_limit: return "recursion limit exceeded";
  }
  return "invalid JSON";
}

std::string found_number(const Number& n) {
  switch (n.kind) {
    case Number::u64: return found_integer(n.u);
    case Number::i64: return found_integer(n.i);
    case Number::f64: return found_float(n.f);
  }
  return {};
}

namespace {

// Strings at least this long move from the scratch buffer into the value.
constexpr std::size_t kHandOver = 64 * 1024;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// For a float text that from_chars finds out of range: true when it is too small (reads as 0).
bool underflows(const char* b, const char* e) {
  const char* p = b;
  if (p < e && *p == '-') ++p;
  long long point_exp = 0;  // decimal exponent of the first significant digit, relative to 10^0
  bool seen_point = false;
  bool found = false;
  long long int_digits = 0;
  long long lead_zeros_after_point = 0;
  for (; p < e && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      seen_point = true;
      continue;
    }
    if (!found) {
      if (*p != '0') {
        found = true;
        if (!seen_point) ++int_digits;
      } else if (seen_point) {
        ++lead_zeros_after_point;
      }
    } else if (!seen_point) {
      ++int_digits;
    }
  }
  if (!found) return true;
  point_exp = int_digits > 0 ? int_digits - 1 : -(lead_zeros_after_point + 1);
  long long exp = 0;
  if (p < e) {
    ++p;
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
    for (; p < e; ++p) {
      if (exp < 100000000) exp = exp * 10 + (*p - '0');
    }
    if (neg) exp = -exp;
  }
  return point_exp + exp < 0;
}

// Whether the mantissa of the number text [b, e) has a digit other than 0.
bool nonzero_digit(const char* b, const char* e) {
  for (const char* p = b; p < e && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '1' && *p <= '9') return true;
  return false;
}

}  // namespace

ReadStatus TextIn::ident(std::string_view rest) {
  for (char want : rest) {
    if (p_ == end_) return fail(Syntax::eof_value);
    char c = *p_++;
    if (c != want) return fail(Syntax::expected_ident);
  }
  return {};
}

ReadResult<Number> TextIn::number(bool positive) {
  const char* start = positive ? p_ : p_ - 1;
  if (p_ == end_) return fail(Syntax::eof_value);
  char first = *p_++;
  std::uint64_t sig = 0;
  bool overflow = false;
  if (first == '0') {
    if (is_digit(peek())) return peek_fail(Syntax::invalid_number);
  } else if (first >= '1' && first <= '9') {
    sig = static_cast<std::uint64_t>(first - '0');
    while (p_ < end_ && is_digit(*p_)) {
      auto d = static_cast<std::uint64_t>(*p_ - '0');
      if (!overflow && (sig > (UINT64_MAX - d) / 10)) overflow = true;
      if (!overflow) sig = sig * 10 + d;
      ++p_;
    }
  } else {
    return fail(Syntax::invalid_number);
  }
  bool is_float = overflow;
  if (peek() == '.') {
    ++p_;
    bool any = false;
    while (p_ < end_ && is_digit(*p_)) {
      ++p_;
      any = true;
    }
    if (!any) return peek_fail(p_ < end_ ? Syntax::invalid_number : Syntax::eof_value);
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++p_;
    bool positive_exp = true;
    if (peek() == '+' || peek() == '-') positive_exp = *p_++ == '+';
    if (p_ == end_) return fail(Syntax::eof_value);
    char d0 = *p_++;
    if (!is_digit(d0)) return fail(Syntax::invalid_number);
    std::int64_t exp = d0 - '0';
    while (p_ < end_ && is_digit(*p_)) {
      exp = exp * 10 + (*p_++ - '0');
      if (exp > INT32_MAX) {
        // An exponent beyond 32 bits: infinite is an error, anything else reads as zero.
        if (positive_exp && nonzero_digit(start, p_)) return fail(Syntax::number_out_of_range);
        while (p_ < end_ && is_digit(*p_)) ++p_;
        Number z;
        z.kind = Number::f64;
        z.f = positive ? 0.0 : -0.0;
        return z;
      }
    }
    is_float = true;
  }
  Number n;
  if (!is_float) {
    if (positive) {
      n.kind = Number::u64;
      n.u = sig;
    } else if (sig == 0) {
      n.kind = Number::f64;
      n.f = -0.0;
    } else if (sig <= (std::uint64_t{1} << 63)) {
      n.kind = Number::i64;
      n.i = static_cast<std::int64_t>(0 - sig);
    } else {
      n.kind = Number::f64;
      n.f = -static_cast<double>(sig);
    }
    return n;
  }
  n.kind = Number::f64;
  auto r = std::from_chars(start, p_, n.f);
  if (r.ec == std::errc::result_out_of_range) {
    if (!underflows(start, p_)) return fail(Syntax::number_out_of_range);
    n.f = positive ? 0.0 : -0.0;
  } else if (r.ec != std::errc()) {
    return fail(Syntax::invalid_number);
  }
  return n;
}

ReadStatus TextIn::hex4(std::uint16_t& out) {
  if (end_ - p_ < 4) {
    p_ = end_;
    return fail(Syntax::eof_string);
  }
  int v = 0;
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    int h = text::hex_digit_value(p_[i]);
    if (h < 0) ok = false;
    v = v * 16 + (h < 0 ? 0 : h);
  }
  p_ += 4;
  if (!ok) return fail(Syntax::invalid_escape);
  out = static_cast<std::uint16_t>(v);
  return {};
}

ReadStatus TextIn::escape(std::string& out) {
  if (p_ == end_) return fail(Syntax::eof_string);
  char c = *p_++;
  switch (c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return fail(Syntax::invalid_escape);
  }
  std::uint16_t n = 0;
  if (auto r = hex4(n); !r) return r;
  if (n >= 0xDC00 && n <= 0xDFFF) return fail(Syntax::lone_leading_surrogate);
  if (n < 0xD800 || n > 0xDBFF) {
    text::append_utf8(out, n);
    return {};
  }
  if (p_ == end_) return fail(Syntax::eof_string);
  if (*p_++ != '\\') return fail(Syntax::unexpected_end_of_hex_escape);
  if (p_ == end_) return fail(Syntax::eof_string);
  if (*p_++ != 'u') return fail(Syntax::unexpected_end_of_hex_escape);
  std::uint16_t n2 = 0;
  if (auto r = hex4(n2); !r) return r;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(Syntax::lone_leading_surrogate);
  text::append_utf8(out, ((static_cast<std::uint32_t>(n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return {};
}

ReadResult<std::string_view> TextIn::str(std::string& scratch) {
  const char* start = p_;
  bool high = false;
  for (;;) {
    if (p_ == end_) return fail(Syntax::eof_string);
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      std::string_view v(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      if (high && !text::is_valid_utf8(v)) return fail(Syntax::invalid_unicode_code_point);
      return v;
    }
    if (c == '\\') break;
    if (c < 0x20) {
      ++p_;
      return fail(Syntax::control_character);
    }
    high |= c >= 0x80;
    ++p_;
  }
  // Unescaped, the string is never longer than the rest of the text: room
  // for that is taken once (only what is written is touched), and the plain
  // runs and simple escapes are written straight into it.
  std::optional<std::unexpected<ReadError>> failure;
  scratch.resize_and_overwrite(static_cast<std::size_t>(end_ - start), [&](char* buf, std::size_t) {
    char* out = std::copy(start, p_, buf);
    std::string wide;  // a \u escape, through the UTF-8 writer (never more than four bytes)
    for (;;) {
      if (p_ == end_) {
        failure = fail(Syntax::eof_string);
        break;
      }
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        break;
      }
      if (c == '\\') {
        ++p_;
        if (p_ != end_) {
          char simple = 0;
          switch (*p_) {
            case '"': simple = '"'; break;
            case '\\': simple = '\\'; break;
            case '/': simple = '/'; break;
            case 'b': simple = '\b'; break;
            case 'f': simple = '\f'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            default: break;
          }
          if (simple != 0) {
            ++p_;
            *out++ = simple;
            continue;
          }
        }
        wide.clear();
        if (auto r = escape(wide); !r) {
          failure = std::unexpected(std::move(r.error()));
          break;
        }
        out = std::copy(wide.begin(), wide.end(), out);
        continue;
      }
      if (c < 0x20) {
        ++p_;
        failure = fail(Syntax::control_character);
        break;
      }
      high |= c >= 0x80;
      // The plain run at once.
      const char* run = p_++;
      while (p_ < end_) {
        auto d = static_cast<unsigned char>(*p_);
        if (d == '"' || d == '\\' || d < 0x20) break;
        high |= d >= 0x80;
        ++p_;
      }
      out = std::copy(run, p_, out);
    }
    return static_cast<std::size_t>(out - buf);
  });
  if (failure) return std::move(*failure);
  if (high && !text::is_valid_utf8(scratch)) return fail(Syntax::invalid_unicode_code_point);
  return std::string_view(scratch);
}

ReadStatus TextIn::str_into(std::string& out) {
  HALVO_ASSIGN_OR_RETURN(auto s, str(scratch_));
  out.assign(s.data(), s.size());
  return {};
}

ReadStatus TextIn::end_seq() {
  switch (peek_ws()) {
    case ']': eat(); return {};
    case ',':
      eat();
      if (peek_ws() == ']') return peek_fail(Syntax::trailing_comma);
      return peek_fail(Syntax::trailing_characters);
    case -1: return peek_fail(Syntax::eof_list);
    default: return peek_fail(Syntax::trailing_characters);
  }
}

ReadStatus TextIn::end_map() {
  switch (peek_ws()) {
    case '}': eat(); return {};
    case ',': return peek_fail(Syntax::trailing_comma);
    case -1: return peek_fail(Syntax::eof_object);
    default: return peek_fail(Syntax::trailing_characters);
  }
}

ReadStatus TextIn::end() {
  if (peek_ws() != -1) return peek_fail(Syntax::trailing_characters);
  return {};
}

ReadResult<bool> TextIn::seq_next(bool& first) {
  int c = peek_ws();
  if (c == -1) return peek_fail(Syntax::eof_list);
  if (c == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (c != ',') return peek_fail(Syntax::expected_list_comma_or_end);
  eat();
  c = peek_ws();
  if (c == ']') return peek_fail(Syntax::trailing_comma);
  if (c == -1) return peek_fail(Syntax::eof_value);
  return true;
}

ReadResult<bool> TextIn::map_next(bool& first) {
  int c = peek_ws();
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (c == -1) {
    return peek_fail(Syntax::eof_object);
  } else if (first) {
    first = false;
  } else {
    return peek_fail(Syntax::expected_object_comma_or_end);
  }
  if (c == '"') return true;
  if (c == '}') return peek_fail(Syntax::trailing_comma);
  if (c == -1) return peek_fail(Syntax::eof_value);
  return peek_fail(Syntax::key_must_be_a_string);
}

ReadStatus TextIn::colon() {
  int c = peek_ws();
  if (c == ':') {
    eat();
    return {};
  }
  if (c == -1) return peek_fail(Syntax::eof_object);
  return peek_fail(Syntax::expected_colon);
}

ReadStatus TextIn::ignore_integer() {
  char c = p_ < end_ ? *p_ : '\0';
  if (p_ < end_) ++p_;
  if (c == '0') {
    if (is_digit(peek())) return peek_fail(Syntax::invalid_number);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) ++p_;
  } else {
    return fail(Syntax::invalid_number);
  }
  if (peek() == '.') {
    ++p_;
    bool any = false;
    while (is_digit(peek())) {
      ++p_;
      any = true;
    }
    if (!any) return peek_fail(Syntax::invalid_number);
  }
  if (peek() == 'e' || peek() == 'E') {
    ++p_;
    if (peek() == '+' || peek() == '-') ++p_;
    char d = p_ < end_ ? *p_ : '\0';
    if (p_ < end_) ++p_;
    if (!is_digit(d)) return fail(Syntax::invalid_number);
    while (is_digit(peek())) ++p_;
  }
  return {};
}

ReadStatus TextIn::ignore_str() {
  for (;;) {
    if (p_ == end_) return fail(Syntax::eof_string);
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return {};
    }
    ++p_;
    if (c == '\\') {
      if (p_ == end_) return fail(Syntax::eof_string);
      char e = *p_++;
      switch (e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': {
          std::uint16_t n;
          if (auto r = hex4(n); !r) return r;
          break;
        }
        default: return fail(Syntax::invalid_escape);
      }
    } else if (c < 0x20) {
      return fail(Syntax::control_character);
    }
  }
}

ReadStatus TextIn::skip() {
  std::string stack;
  for (;;) {
    int c = peek_ws();
    bool opened = false;
    char frame = 0;
    switch (c) {
      case -1: return peek_fail(Syntax::eof_value);
      case 'n': eat(); if (auto r = ident("ull"); !r) return r; break;
      case 't': eat(); if (auto r = ident("rue"); !r) return r; break;
      case 'f': eat(); if (auto r = ident("alse"); !r) return r; break;
      case '-': eat(); if (auto r = ignore_integer(); !r) return r; break;
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        if (auto r = ignore_integer(); !r) return r;
        break;
      case '"': eat(); if (auto r = ignore_str(); !r) return r; break;
      case '[': case '{':
        eat();
        frame = static_cast<char>(c);
        opened = true;
        break;
      default: return peek_fail(Syntax::expected_value);
    }
    bool accept_comma = !opened;
    if (!opened) {
      if (stack.empty()) return {};
      frame = stack.back();
      stack.pop_back();
    }
    for (;;) {
      c = peek_ws();
      if (c == ',' && accept_comma) {
        eat();
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        eat();
        if (stack.empty()) return {};
        frame = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (c == -1) return peek_fail(frame == '[' ? Syntax::eof_list : Syntax::eof_object);
      if (accept_comma)
        return peek_fail(frame == '[' ? Syntax::expected_list_comma_or_end : Syntax::expected_object_comma_or_end);
      break;
    }
    if (frame == '{') {
      c = peek_ws();
      if (c == -1) return peek_fail(Syntax::eof_object);
      if (c != '"') return peek_fail(Syntax::key_must_be_a_string);
      eat();
      if (auto r = ignore_str(); !r) return r;
      c = peek_ws();
      if (c == -1) return peek_fail(Syntax::eof_object);
      if (c != ':') return peek_fail(Syntax::expected_colon);
      eat();
    }
    stack.push_back(frame);
  }
}

ReadStatus TextIn::any(Value* out) {
  int c = peek_ws();
  ReadStatus r;
  switch (c) {
    case -1: return peek_fail(Syntax::eof_value);
    case 'n':
      eat();
      r = ident("ull");
      if (r && out) *out = nullptr;
      break;
    case 't':
      eat();
      r = ident("rue");
      if (r && out) *out = true;
      break;
    case 'f':
      eat();
      r = ident("alse");
      if (r && out) *out = false;
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      if (c == '-') eat();
      auto n = number(c != '-');
      if (!n) {
        r = std::unexpected(std::move(n.error()));
      } else if (out) {
        switch (n->kind) {
          case Number::u64: *out = n->u; break;
          case Number::i64: *out = n->i; break;
          case Number::f64: *out = n->f; break;
        }
      }
      break;
    }
    case '"': {
      eat();
      auto s = str(scratch_);
      if (!s) {
        r = std::unexpected(std::move(s.error()));
      } else if (out) {
        // A long unescaped string is handed over, not copied.
        if (s->data() == scratch_.data() && s->size() >= kHandOver) {
          *out = std::move(scratch_);
          scratch_ = std::string();
        } else {
          *out = std::string(*s);
        }
      }
      break;
    }
    case '[': {
      if (auto d = enter(); !d) return d;
      eat();
      if (out) *out = Value::array();
      bool first = true;
      for (;;) {
        auto more = seq_next(first);
        if (!more) {
          r = std::unexpected(std::move(more.error()));
          break;
        }
        if (!*more) break;
        if (out) {
          out->push_back(nullptr);
          r = any(&out->back());
        } else {
          r = any(nullptr);
        }
        if (!r) break;
      }
      leave();
      auto e = end_seq();
      if (r && !e) r = e;
      break;
    }
    case '{': {
      if (auto d = enter(); !d) return d;
      eat();
      if (out) *out = Value::object();
      r = members(scratch_, [&](std::string_view k) -> ReadStatus {
        if (!out) return any(nullptr);
        std::string key(k);  // the value's strings are read into the same scratch
        Value child;
        if (auto c = any(&child); !c) return c;
        out->get_ref<Value::object_t&>().insert_or_assign(std::move(key), std::move(child));
        return {};
      });
      leave();
      auto e = end_map();
      if (r && !e) r = e;
      break;
    }
    default: return peek_fail(Syntax::expected_value);
  }
  if (!r) fix(r.error());
  return r;
}

ReadResult<std::string_view> TextIn::capture() {
  peek_ws();
  const char* start = p_;
  HALVO_TRY(any(nullptr));
  return std::string_view(start, static_cast<std::size_t>(p_ - start));
}

}  // namespace halvo::json
