#include "support/yaml/yaml.h"

#include <yaml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "support/json/numbers.h"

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

std::size_t count_nodes(const Value& v) {
  std::size_t n = 1;
  if (v.is_structured())
    for (const auto& c : v) n += count_nodes(c);
  return n;
}

class Reader {
 public:
  Reader(std::string_view text, Limits limits) : limits_(limits) {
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
    if (auto s = next(); !s) return fail(s.error());  // stream start
    if (auto s = next(); !s) return fail(s.error());
    if (event_.type == YAML_STREAM_END_EVENT) return fail("no YAML document" + at(event_.start_mark));
    if (auto s = next(); !s) return fail(s.error());  // past the document start
    Path path;
    auto root = node(path, 0);
    if (!root) return fail(root.error());
    doc_.value = std::move(*root);
    if (auto s = next(); !s) return fail(s.error());  // document end
    if (auto s = next(); !s) return fail(s.error());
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

  Status grow(std::size_t n, const yaml_mark_t& mark) {
    nodes_ += n;
    if (nodes_ > limits_.max_nodes) return fail("document too large after expanding aliases" + at(mark));
    return {};
  }

  void remember(const unsigned char* anchor, const Value& v) {
    if (anchor) anchors_[reinterpret_cast<const char*>(anchor)] = std::make_shared<Value>(v);
  }

  // Reads the node whose first event is the current one; leaves its last event current.
  Result<Value> node(Path& path, int depth) {
    switch (event_.type) {
      case YAML_ALIAS_EVENT: {
        std::string name = reinterpret_cast<const char*>(event_.data.alias.anchor);
        auto it = anchors_.find(name);
        if (it == anchors_.end()) return fail("unknown anchor `" + name + "`" + at(event_.start_mark));
        if (auto g = grow(count_nodes(*it->second), event_.start_mark); !g) return fail(g.error());
        return *it->second;
      }
      case YAML_SCALAR_EVENT: {
        if (auto g = grow(1, event_.start_mark); !g) return fail(g.error());
        const auto& s = event_.data.scalar;
        std::string_view text(reinterpret_cast<const char*>(s.value), s.length);
        std::string_view tag = s.tag ? reinterpret_cast<const char*>(s.tag) : "";
        Value v;
        if (s.style != YAML_PLAIN_SCALAR_STYLE || tag == "tag:yaml.org,2002:str") {
          v = std::string(text);
        } else {
          v = resolve_plain(text);
          if (text.empty()) doc_.empty_plain.push_back(path);
        }
        remember(s.anchor, v);
        return v;
      }
      case YAML_SEQUENCE_START_EVENT: {
        if (depth + 1 >= limits_.max_depth) return fail("recursion limit exceeded" + at(event_.start_mark));
        if (auto g = grow(1, event_.start_mark); !g) return fail(g.error());
        std::string anchor = event_.data.sequence_start.anchor
                                 ? reinterpret_cast<const char*>(event_.data.sequence_start.anchor) : "";
        Value seq = Value::array();
        for (;;) {
          if (auto s = next(); !s) return fail(s.error());
          if (event_.type == YAML_SEQUENCE_END_EVENT) break;
          path.push_back(std::to_string(seq.size()));
          auto item = node(path, depth + 1);
          path.pop_back();
          if (!item) return fail(item.error());
          seq.push_back(std::move(*item));
        }
        if (!anchor.empty()) anchors_[anchor] = std::make_shared<Value>(seq);
        return seq;
      }
      case YAML_MAPPING_START_EVENT: {
        if (depth + 1 >= limits_.max_depth) return fail("recursion limit exceeded" + at(event_.start_mark));
        if (auto g = grow(1, event_.start_mark); !g) return fail(g.error());
        std::string anchor = event_.data.mapping_start.anchor
                                 ? reinterpret_cast<const char*>(event_.data.mapping_start.anchor) : "";
        Value map = Value::object();
        for (;;) {
          if (auto s = next(); !s) return fail(s.error());
          if (event_.type == YAML_MAPPING_END_EVENT) break;
          yaml_mark_t key_mark = event_.start_mark;
          std::string key;
          if (event_.type == YAML_SCALAR_EVENT) {
            key.assign(reinterpret_cast<const char*>(event_.data.scalar.value), event_.data.scalar.length);
            remember(event_.data.scalar.anchor, Value(key));
          } else if (event_.type == YAML_ALIAS_EVENT) {
            auto it = anchors_.find(reinterpret_cast<const char*>(event_.data.alias.anchor));
            if (it == anchors_.end() || !it->second->is_string())
              return fail("mapping keys must be strings" + at(key_mark));
            key = it->second->get<std::string>();
          } else {
            return fail("mapping keys must be scalars" + at(key_mark));
          }
          if (auto s = next(); !s) return fail(s.error());
          path.push_back(key);
          auto value = node(path, depth + 1);
          path.pop_back();
          if (!value) return fail(value.error());
          if (map.contains(key))
            doc_.duplicates.push_back({path, key, key_mark.line + 1, key_mark.column + 1});
          map[key] = std::move(*value);
        }
        if (!anchor.empty()) anchors_[anchor] = std::make_shared<Value>(map);
        return map;
      }
      default:
        return fail("unexpected YAML event" + at(event_.start_mark));
    }
  }

  Limits limits_;
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool has_event_ = false;
  std::size_t nodes_ = 0;
  std::map<std::string, std::shared_ptr<Value>> anchors_;
  Document doc_;
};

bool plain_safe(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.back() == ':') return false;
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(s.front()) != std::string_view::npos) return false;
  if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  if (!resolve_plain(s).is_string()) return false;
  // words that YAML 1.1 readers take for booleans
  return !one_of(s, {"y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On", "ON", "off", "Off", "OFF"});
}

}  // namespace

Result<Document> parse(std::string_view text, Limits limits) {
  Reader r(text, limits);
  return r.run();
}

std::string scalar(std::string_view s) {
  if (plain_safe(s)) return std::string(s);
  bool control = false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) control = true;
  if (!control) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\'') out.push_back('\'');
      out.push_back(c);
    }
    return out + "'";
  }
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02X}", c);
        else out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string float_text(double v) {
  if (std::isnan(v)) return ".nan";
  if (std::isinf(v)) return v < 0 ? "-.inf" : ".inf";
  return json::format_f64(v);
}

}  // namespace halvo::yaml
