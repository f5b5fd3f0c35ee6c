#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "support/json/writer.h"
#include "support/json/json.h"
#include "support/json/numbers.h"
#include "support/text/text.h"

namespace halvo::json {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

template <class J>
void append_any(std::string& out, const J& v) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
      out += "null";
      return;
    case Value::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      return;
    case Value::value_t::number_integer: {
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, v.template get<std::int64_t>());
      out.append(b, r.ptr);
      return;
    }
    case Value::value_t::number_unsigned: {
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, v.template get<std::uint64_t>());
      out.append(b, r.ptr);
      return;
    }
    case Value::value_t::number_float:
      append_f64(out, v.template get<double>());
      return;
    case Value::value_t::string:
      append_string(out, v.template get_ref<const typename J::string_t&>());
      return;
    case Value::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        append_any(out, e);
      }
      out += ']';
      return;
    }
    case Value::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [k, e] : v.template get_ref<const typename J::object_t&>()) {
        if (!first) out += ',';
        first = false;
        append_string(out, k);
        out += ':';
        append_any(out, e);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
  const auto* p = begin;
  const auto* e = p + s.size();
  const auto* run = p;
  auto flush = [&](const unsigned char* to) { out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(to - run)); };
  while (p < e) {
    // Eight plain bytes at a time: the lowest byte flagged is the first one that is a
    // control character, a quote, a backslash or not ASCII (the higher flags may be
    // false ones, carried from it).
    while (e - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
      auto zero_bytes = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
      const std::uint64_t flags =
          (w | ((w - 0x20 * ones) & ~w) | zero_bytes(w ^ ('"' * ones)) | zero_bytes(w ^ ('\\' * ones))) & highs;
      if (flags == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(flags) / 8;
      break;
    }
    if (p == e) break;
    unsigned char c = *p;
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      auto pos = static_cast<std::size_t>(p - begin);
      if (text::decode_utf8(s, pos)) {
        p = begin + pos;
        continue;
      }
      flush(p);
      out += "\xEF\xBF\xBD";
      run = ++p;
      continue;
    }
    flush(p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex_digits[c >> 4];
        out += hex_digits[c & 0xF];
    }
    run = ++p;
  }
  flush(p);
  out += '"';
}

void append_value(std::string& out, const Value& v) { append_any(out, v); }
void append_value(std::string& out, const OrderedValue& v) { append_any(out, v); }

std::string write(const Value& v) {
  std::string out;
  append_value(out, v);
  return out;
}

std::string write(const OrderedValue& v) {
  std::string out;
  append_value(out, v);
  return out;
}

std::string indent(std::string_view compact) {
  std::string out;
  out.reserve(compact.size() * 2);
  int depth = 0;
  auto newline = [&] {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  };
  bool in_string = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    char c = compact[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < compact.size()) {
        out += compact[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '[':
      case '{':
        out += c;
        if (i + 1 < compact.size() && compact[i + 1] == (c == '[' ? ']' : '}')) {
          out += compact[++i];
        } else {
          ++depth;
          newline();
        }
        break;
      case ']':
      case '}':
        --depth;
        newline();
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string quote(std::string_view s) {
  std::string out;
  append_string(out, s);
  return out;
}

Result<Value> parse(std::string_view text) {
  TextIn in(text);
  Value v;
  auto r = in.any(&v);
  if (r) r = in.end();
  if (!r) return fail(with_position(r.error(), text));
  return v;
}

}  // namespace halvo::json
