#include "support/yaml/yaml.h"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::yaml {
namespace {

using json::Value;

std::string at(const yaml_mark_t& m) { return fmt::format(" at line {} column {}", m.line + 1, m.column + 1); }

bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (s == w) return true;
  return false;
}

bool all_digits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                         : (c >= '0' && c < static_cast<char>('0' + base));
    if (!ok) return false;
  }
  return true;
}

std::optional<Value> integer(std::string_view s) {
  bool negative = false;
  std::string_view body = s;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  int base = 10;
  if (body.starts_with("0x")) base = 16, body.remove_prefix(2);
  else if (body.starts_with("0o")) base = 8, body.remove_prefix(2);
  if (!all_digits(body, base)) return std::nullopt;
  std::uint64_t u = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), u, base);
  if (ec != std::errc{} || p != body.data() + body.size()) {
    double d = 0;  // too large for 64 bits: a float, as other readers give it
    if (base != 10 || std::from_chars(body.data(), body.data() + body.size(), d).ec != std::errc{}) return std::nullopt;
    return Value(negative ? -d : d);
  }
  if (!negative) return Value(u);
  if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return Value(-static_cast<double>(u));
  return Value(static_cast<std::int64_t>(0 - u));
}

std::optional<Value> floating(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (one_of(body, {".inf", ".Inf", ".INF"}))
    return Value(negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
  if (s == body && one_of(body, {".nan", ".NaN", ".NAN"})) return Value(std::numeric_limits<double>::quiet_NaN());
  // [0-9]* ( . [0-9]* )? ( [eE] [-+]? [0-9]+ )?, with at least one digit before the exponent
  std::size_t i = 0, digits = 0;
  while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '-' || body[i] == '+')) ++i;
    std::size_t e = i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i;
    if (i == e) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  std::string text(body);
  if (text.front() == '.') text.insert(text.begin(), '0');
  double d = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (p != text.data() + text.size() && ec != std::errc::result_out_of_range) return std::nullopt;
  if (ec == std::errc::result_out_of_range) d = std::numeric_limits<double>::infinity() * (d < 0 ? -1 : 1);
  return Value(negative ? -d : d);
}

Value resolve_plain(std::string_view s) {
  if (s.empty() || one_of(s, {"~", "null", "Null", "NULL"})) return Value(nullptr);
  if (one_of(s, {"true", "True", "TRUE"})) return Value(true);
  if (one_of(s, {"false", "False", "FALSE"})) return Value(false);
  if (auto i = integer(s)) return *i;
  if (auto f = floating(s)) return *f;
  return Value(std::string(s));
}

// An anchored node: its value, its plain text reading (every plain scalar as its text, kept only
// when the caller names text places) and what it costs each time an alias repeats it.
struct Anchor {
  Value value;
  Value text;
  std::size_t nodes = 0;
  std::size_t bytes = 0;
};

class Reader {
 public:
  Reader(std::string_view text, const TextPlaces* text_at, Limits limits) : limits_(limits), text_at_(text_at) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Reader() {
    if (has_event_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Result<Document> run() {
    HALVO_TRY(next());  // stream start
    HALVO_TRY(next());
    if (event_.type == YAML_STREAM_END_EVENT) return fail("no YAML document" + at(event_.start_mark));
    HALVO_TRY(next());  // past the document start
    Path path;
    HALVO_ASSIGN_OR_RETURN(auto root, node(path, 0, nullptr));
    doc_.value = std::move(root);
    HALVO_TRY(next());  // document end
    HALVO_TRY(next());
    if (event_.type != YAML_STREAM_END_EVENT)
      return fail("expected exactly one YAML document, found a second one" + at(event_.start_mark));
    return std::move(doc_);
  }

 private:
  Status next() {
    if (has_event_) yaml_event_delete(&event_);
    has_event_ = false;
    if (!yaml_parser_parse(&parser_, &event_)) {
      std::string problem = parser_.problem ? parser_.problem : "invalid YAML";
      if (parser_.context) problem = std::string(parser_.context) + ": " + problem;
      return fail(problem + at(parser_.problem_mark));
    }
    has_event_ = true;
    return {};
  }

  static Status too_large(const yaml_mark_t& mark) { return fail("document too large after expanding aliases" + at(mark)); }

  Status grow(std::size_t nodes, std::size_t bytes, const yaml_mark_t& mark) {
    nodes_ += nodes;
    bytes_ += bytes;
    if (nodes_ > limits_.max_nodes) return too_large(mark);
    return {};
  }

  static const char* anchor_of(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_SCALAR_EVENT: return reinterpret_cast<const char*>(e.data.scalar.anchor);
      case YAML_SEQUENCE_START_EVENT: return reinterpret_cast<const char*>(e.data.sequence_start.anchor);
      case YAML_MAPPING_START_EVENT: return reinterpret_cast<const char*>(e.data.mapping_start.anchor);
      default: return nullptr;
    }
  }

  bool text_place(const Path& path) const { return anchored_ == 0 && text_at_ != nullptr && *text_at_ && (*text_at_)(path); }

  // A copy of an anchored value at `path`: plain scalars that land on text places take their text.
  void retext(Value& v, const Value& text, Path& path) const {
    if (v.is_object()) {
      for (auto& [k, child] : v.items()) {
        auto t = text.find(k);
        if (t == text.end()) continue;
        path.push_back(k);
        retext(child, *t, path);
        path.pop_back();
      }
    } else if (v.is_array()) {
      for (std::size_t i = 0; i < v.size() && i < text.size(); ++i) {
        path.push_back(std::to_string(i));
        retext(v[i], text[i], path);
        path.pop_back();
      }
    } else if (!v.is_string() && text.is_string() && text_place(path)) {
      v = text;
    }
  }

  // Reads the node whose first event is the current one; leaves its last event current. With
  // `text`, also gives the node's plain text reading (for an anchor being read).
  Result<Value> node(Path& path, int depth, Value* text) {
    const char* anchor_name = anchor_of(event_);
    std::string anchor = anchor_name ? anchor_name : "";
    bool keep_text = text_at_ != nullptr && !anchor.empty();
    Value own_text;
    if (keep_text && text == nullptr) text = &own_text;
    std::size_t nodes_before = nodes_, bytes_before = bytes_;
    // An anchored node is kept as the schema reads it; the text places of wherever it (or a
    // copy of it) stands are applied afterwards.
    if (keep_text) ++anchored_;
    auto v = node_body(path, depth, text);
    if (keep_text) --anchored_;
    if (!v || anchor.empty()) return v;
    auto& a = anchors_[anchor];
    a = std::make_shared<Anchor>();
    a->value = *v;
    if (keep_text) {
      a->text = *text;
      retext(*v, a->text, path);
    }
    a->nodes = nodes_ - nodes_before;
    a->bytes = bytes_ - bytes_before;
    return v;
  }

  Result<Value> node_body(Path& path, int depth, Value* text) {
    switch (event_.type) {
      case YAML_ALIAS_EVENT: {
        std::string name = reinterpret_cast<const char*>(event_.data.alias.anchor);
        auto it = anchors_.find(name);
        if (it == anchors_.end()) return fail("unknown anchor `" + text::quoted_start(name) + "`" + at(event_.start_mark));
        const Anchor& a = *it->second;
        alias_bytes_ += a.bytes;
        if (alias_bytes_ > limits_.max_alias_bytes) return fail(too_large(event_.start_mark).error());
        HALVO_TRY(grow(a.nodes, a.bytes, event_.start_mark));
        Value v = a.value;
        if (text_at_ != nullptr) {
          if (text) *text = a.text;
          retext(v, a.text, path);
        }
        return v;
      }
      case YAML_SCALAR_EVENT: {
        const auto& s = event_.data.scalar;
        HALVO_TRY(grow(1, s.length, event_.start_mark));
        std::string_view str(reinterpret_cast<const char*>(s.value), s.length);
        std::string_view tag = s.tag ? reinterpret_cast<const char*>(s.tag) : "";
        Value v;
        if (s.style != YAML_PLAIN_SCALAR_STYLE || tag == "tag:yaml.org,2002:str" || text_place(path)) {
          v = std::string(str);
        } else {
          v = resolve_plain(str);
          if (str.empty()) doc_.empty_plain.push_back(path);
        }
        if (text) *text = s.style == YAML_PLAIN_SCALAR_STYLE ? Value(std::string(str)) : v;
        return v;
      }
      case YAML_SEQUENCE_START_EVENT: {
        if (depth + 1 >= limits_.max_depth) return fail("recursion limit exceeded" + at(event_.start_mark));
        HALVO_TRY(grow(1, 0, event_.start_mark));
        Value seq = Value::array();
        if (text) *text = Value::array();
        for (;;) {
          HALVO_TRY(next());
          if (event_.type == YAML_SEQUENCE_END_EVENT) break;
          path.push_back(std::to_string(seq.size()));
          Value item_text;
          auto item = node(path, depth + 1, text ? &item_text : nullptr);
          path.pop_back();
          HALVO_TRY(item);
          seq.push_back(std::move(*item));
          if (text) text->push_back(std::move(item_text));
        }
        return seq;
      }
      case YAML_MAPPING_START_EVENT: {
        if (depth + 1 >= limits_.max_depth) return fail("recursion limit exceeded" + at(event_.start_mark));
        HALVO_TRY(grow(1, 0, event_.start_mark));
        Value map = Value::object();
        if (text) *text = Value::object();
        for (;;) {
          HALVO_TRY(next());
          if (event_.type == YAML_MAPPING_END_EVENT) break;
          yaml_mark_t key_mark = event_.start_mark;
          std::string key;
          if (event_.type == YAML_SCALAR_EVENT) {
            key.assign(reinterpret_cast<const char*>(event_.data.scalar.value), event_.data.scalar.length);
            HALVO_TRY(grow(0, key.size(), key_mark));
            if (const char* a = anchor_of(event_)) {
              auto& anchored = anchors_[a];
              anchored = std::make_shared<Anchor>();
              anchored->value = key;
              anchored->text = key;
              anchored->nodes = 1;
              anchored->bytes = key.size();
            }
          } else if (event_.type == YAML_ALIAS_EVENT) {
            auto it = anchors_.find(reinterpret_cast<const char*>(event_.data.alias.anchor));
            if (it == anchors_.end() || !it->second->value.is_string())
              return fail("mapping keys must be strings" + at(key_mark));
            key = it->second->value.get<std::string>();
            alias_bytes_ += key.size();
            if (alias_bytes_ > limits_.max_alias_bytes) return fail(too_large(key_mark).error());
            HALVO_TRY(grow(0, key.size(), key_mark));
          } else {
            return fail("mapping keys must be scalars" + at(key_mark));
          }
          HALVO_TRY(next());
          path.push_back(key);
          Value value_text;
          auto value = node(path, depth + 1, text ? &value_text : nullptr);
          path.pop_back();
          HALVO_TRY(value);
          if (map.contains(key))
            doc_.duplicates.push_back({path, key, key_mark.line + 1, key_mark.column + 1});
          map[key] = std::move(*value);
          if (text) (*text)[key] = std::move(value_text);
        }
        return map;
      }
      default:
        return fail("unexpected YAML event" + at(event_.start_mark));
    }
  }

  Limits limits_;
  const TextPlaces* text_at_;
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool has_event_ = false;
  std::size_t nodes_ = 0;
  std::size_t bytes_ = 0;
  std::size_t alias_bytes_ = 0;
  int anchored_ = 0;  // anchored nodes being read
  std::map<std::string, std::shared_ptr<Anchor>> anchors_;
  Document doc_;
};

// Code points a YAML text may not hold raw (outside the printable set: C0 but tab and the
// line breaks, DEL, C1, surrogates, U+FFFE and U+FFFF), or that a reader folds or drops: line
// breaks (NEL, LS, PS), the BOM and the other non-characters.
bool needs_escape(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  if (c == 0x2028 || c == 0x2029 || c == 0xfeff) return true;
  if (c >= 0xd800 && c <= 0xdfff) return true;
  if (c >= 0xfdd0 && c <= 0xfdef) return true;
  return (c & 0xfffe) == 0xfffe || c > 0x10ffff;
}

// Whether the text holds anything a single-quoted scalar cannot carry (an escape, a byte that
// is not UTF-8).
bool needs_double_quotes(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    auto c = text::decode_utf8(s, pos);
    if (!c || needs_escape(*c)) return true;
  }
  return false;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A number as YAML 1.1 writes it beyond the core schema's forms: "_" between
// digits, base 2 (0b), base 60 (1:30, 1:30.5), a float with a "." and no digit
// after it. Matched loosely: a text matched by mistake is only quoted.
bool yaml11_number(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  auto all = [](std::string_view t, std::string_view extra, bool hex) {
    if (t.empty()) return false;
    for (char c : t)
      if (!(digit(c) || extra.find(c) != std::string_view::npos ||
            (hex && std::isxdigit(static_cast<unsigned char>(c)) != 0)))
        return false;
    return true;
  };
  if (s.starts_with("0b")) return all(s.substr(2), "_", false);
  if (s.starts_with("0x")) return all(s.substr(2), "_", true);
  if (s.empty() || !(digit(s[0]) || s[0] == '.')) return false;
  if (auto colon = s.find(':'); colon != std::string_view::npos) {
    // [0-9][0-9_]* then (:[0-5]?[0-9])+, the last one perhaps followed by .[0-9_]*
    if (!all(s.substr(0, colon), "_", false)) return false;
    while (colon != std::string_view::npos) {
      std::string_view part = s.substr(colon + 1);
      auto next = part.find(':');
      if (next != std::string_view::npos) part = part.substr(0, next);
      else if (auto dot = part.find('.'); dot != std::string_view::npos) {
        if (!all(part.substr(dot + 1), "_", false) && dot + 1 != part.size()) return false;
        part = part.substr(0, dot);
      }
      if (part.empty() || part.size() > 2 || !all(part, "", false) || (part.size() == 2 && part[0] > '5')) return false;
      colon = next == std::string_view::npos ? next : colon + 1 + next;
    }
    return true;
  }
  std::string_view mantissa = s.substr(0, s.find_first_of("eE"));
  if (mantissa.size() != s.size()) {  // e[-+]?[0-9]+
    std::string_view exponent = s.substr(mantissa.size() + 1);
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
    if (!all(exponent, "", false)) return false;
  }
  return std::count(mantissa.begin(), mantissa.end(), '.') <= 1 && all(mantissa, "_.", false);
}

// A date or time stamp as YAML 1.1 reads it: 2001-12-14, then perhaps a time
// after "T", "t" or blanks.
bool yaml11_timestamp(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&](std::size_t min, std::size_t max) {
    std::size_t from = i;
    while (i < s.size() && i - from < max && digit(s[i])) ++i;
    return i - from >= min;
  };
  if (!digits(4, 4) || i >= s.size() || s[i++] != '-' || !digits(1, 2) || i >= s.size() || s[i++] != '-' ||
      !digits(1, 2))
    return false;
  return i == s.size() || s[i] == 'T' || s[i] == 't' || s[i] == ' ' || s[i] == '\t';
}

// Plain texts that YAML 1.1 readers do not take as text, though this reader
// does: the further booleans, numbers and time stamps of YAML 1.1, and its
// merge ("<<") and value ("=") keys.
bool yaml11_special(std::string_view s) {
  if (one_of(s, {"<<", "=", "y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On", "ON", "off", "Off",
                 "OFF"}))
    return true;
  return yaml11_number(s) || yaml11_timestamp(s);
}

bool plain_safe(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.back() == ':') return false;
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(s.front()) != std::string_view::npos) return false;
  if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos) return false;
  if (s.starts_with("...")) return false;  // at the start of a line it would end the document
  if (needs_double_quotes(s)) return false;
  if (!resolve_plain(s).is_string()) return false;
  return !yaml11_special(s);
}

void escape(std::string& out, char32_t c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  if (c < 0x100) out += fmt::format("\\x{:02X}", static_cast<unsigned>(c));
  else if (c < 0x10000) out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
  else out += fmt::format("\\U{:08X}", static_cast<unsigned>(c));
}

}  // namespace

Result<Document> parse(std::string_view text, Limits limits) {
  Reader r(text, nullptr, limits);
  return r.run();
}

Result<Document> parse(std::string_view text, const TextPlaces& text_at, Limits limits) {
  Reader r(text, &text_at, limits);
  return r.run();
}

std::string scalar(std::string_view s) {
  if (plain_safe(s)) return std::string(s);
  if (!needs_double_quotes(s)) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\'') out.push_back('\'');
      out.push_back(c);
    }
    return out + "'";
  }
  std::string out = "\"";
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t from = pos;
    auto c = text::decode_utf8(s, pos);
    if (!c) {
      for (; from < pos; ++from) escape(out, static_cast<unsigned char>(s[from]));
    } else if (*c == '"') {
      out += "\\\"";
    } else if (*c == '\\') {
      out += "\\\\";
    } else if (needs_escape(*c)) {
      escape(out, *c);
    } else {
      out.append(s.substr(from, pos - from));
    }
  }
  return out + "\"";
}

std::string key(std::string_view s, int indent) {
  // Readers look no further than 1024 characters for the ":" of an implicit key.
  constexpr std::size_t kImplicitKeyLimit = 1000;
  std::string text = scalar(s);
  std::string pad(static_cast<std::size_t>(indent), ' ');
  if (text.size() <= kImplicitKeyLimit) return pad + text + ":";
  return pad + "? " + text + "\n" + pad + ":";
}

std::string float_text(double v) {
  if (std::isnan(v)) return ".nan";
  if (std::isinf(v)) return v < 0 ? "-.inf" : ".inf";
  return json::format_f64(v);
}

}  // namespace halvo::yaml
