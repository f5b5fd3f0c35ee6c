#include "support/regex.h"

#include <re2/re2.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include <fmt/format.h>

#include "support/text/quoted_start.h"

namespace halvo::regex {
namespace {

// Unicode forms of the Perl classes, as bracket contents (without the brackets),
// so that they can be spliced into an enclosing class as well.
constexpr std::string_view kDigit = "\\p{Nd}";
constexpr std::string_view kSpace = "\\t\\n\\x{0B}\\f\\r \\x{85}\\p{Z}";
constexpr std::string_view kWord = "\\p{L}\\p{M}\\p{Nd}\\p{Nl}\\p{Pc}\\x{200C}\\x{200D}";

// Rewrites the pattern into RE2's dialect: Unicode `\d \s \w`, `(?<name>` as
// `(?P<name>`. Everything else passes through; RE2 itself rejects what it cannot run.
std::string translate(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 16);
  bool in_class = false;
  std::size_t class_start = 0;  // index in p just after '[' or '[^'
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      char n = p[i + 1];
      if (n == 'Q') {  // literal span up to \E
        std::size_t e = p.find("\\E", i + 2);
        std::size_t stop = e == std::string_view::npos ? p.size() : e + 2;
        out.append(p.substr(i, stop - i));
        i = stop - 1;
        continue;
      }
      std::string_view body;
      bool negated = false;
      switch (n) {
        case 'd': body = kDigit; break;
        case 'D': body = kDigit; negated = true; break;
        case 's': body = kSpace; break;
        case 'S': body = kSpace; negated = true; break;
        case 'w': body = kWord; break;
        case 'W': body = kWord; negated = true; break;
        default: break;
      }
      if (body.empty()) {
        out.push_back(c);
        out.push_back(n);
        ++i;
        continue;
      }
      if (!in_class) {
        out.append(negated ? "[^" : "[");
        out.append(body);
        out.push_back(']');
      } else if (!negated) {
        out.append(body);
      } else if (n == 'D') {
        out.append("\\P{Nd}");
      } else {
        out.push_back(c);  // ASCII meaning inside a class
        out.push_back(n);
      }
      ++i;
      continue;
    }
    if (in_class) {
      if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {  // [:alpha:]
        std::size_t e = p.find(":]", i + 2);
        if (e != std::string_view::npos) {
          out.append(p.substr(i, e + 2 - i));
          i = e + 1;
          continue;
        }
      }
      if (c == ']' && i != class_start) in_class = false;
      out.push_back(c);
      continue;
    }
    if (c == '[') {
      in_class = true;
      out.push_back(c);
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == '^') {
        out.push_back('^');
        ++j;
      }
      class_start = j;
      i = j - 1;
      continue;
    }
    if (c == '(' && p.substr(i, 3) == "(?<" && i + 3 < p.size() && p[i + 3] != '=' && p[i + 3] != '!') {
      out.append("(?P<");
      i += 2;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// ---- Match ----------------------------------------------------------------

std::optional<std::string_view> Match::group(std::size_t index) const {
  if (index >= spans_.size() || !spans_[index]) return std::nullopt;
  return text_.substr(spans_[index]->first, spans_[index]->second - spans_[index]->first);
}

std::optional<std::string_view> Match::group(std::string_view name) const {
  if (!names_) return std::nullopt;
  auto it = names_->find(std::string(name));
  if (it == names_->end()) return std::nullopt;
  return group(static_cast<std::size_t>(it->second));
}

std::string Match::get(std::size_t index) const {
  auto g = group(index);
  return g ? std::string(*g) : std::string();
}

std::string Match::get(std::string_view name) const {
  auto g = group(name);
  return g ? std::string(*g) : std::string();
}

std::optional<std::pair<std::size_t, std::size_t>> Match::span(std::size_t index) const {
  if (index >= spans_.size()) return std::nullopt;
  return spans_[index];
}

std::string Match::expand(std::string_view r) const {
  std::string out;
  out.reserve(r.size());
  auto is_name_char = [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
  };
  auto append_ref = [&](std::string_view ref) {
    bool numeric = !ref.empty();
    for (char ch : ref) numeric = numeric && ch >= '0' && ch <= '9';
    if (numeric) {
      std::size_t idx = 0;
      for (char ch : ref) {
        idx = idx * 10 + static_cast<std::size_t>(ch - '0');
        if (idx > spans_.size()) break;
      }
      if (auto g = group(idx)) out.append(*g);
    } else if (auto g = group(ref)) {
      out.append(*g);
    }
  };
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] != '$' || i + 1 >= r.size()) {
      out.push_back(r[i]);
      continue;
    }
    char n = r[i + 1];
    if (n == '$') {
      out.push_back('$');
      ++i;
    } else if (n == '{') {
      std::size_t e = r.find('}', i + 2);
      if (e == std::string_view::npos) {
        out.push_back('$');
        continue;
      }
      append_ref(r.substr(i + 2, e - i - 2));
      i = e;
    } else if (is_name_char(n)) {
      std::size_t j = i + 1;
      while (j < r.size() && is_name_char(r[j])) ++j;
      append_ref(r.substr(i + 1, j - i - 1));
      i = j - 1;
    } else {
      out.push_back('$');
    }
  }
  return out;
}

// ---- Regex ----------------------------------------------------------------

Result<Regex> Regex::compile(std::string_view pattern, Options options) {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingUTF8);
  o.set_log_errors(false);
  o.set_case_sensitive(!options.case_insensitive);
  o.set_dot_nl(options.dot_matches_newline);
  o.set_max_mem(64 << 20);
  std::string translated = translate(pattern);
  if (options.multi_line) translated = "(?m)" + translated;
  auto re = std::make_shared<RE2>(translated, o);
  if (!re->ok())
    return fail(fmt::format("invalid regular expression '{}': {}", text::quoted_start(pattern),
                            text::quoted_start(re->error())));
  Regex out;
  out.pattern_ = std::string(pattern);
  auto names = std::make_shared<std::map<std::string, int>>();
  for (const auto& [name, idx] : re->NamedCapturingGroups()) (*names)[name] = idx;
  out.names_ = std::move(names);
  out.re_ = std::move(re);
  return out;
}

Regex Regex::must(std::string_view pattern, Options options) {
  auto r = compile(pattern, options);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().text().c_str());
    std::abort();
  }
  return std::move(*r);
}

std::size_t Regex::group_count() const { return static_cast<std::size_t>(re_->NumberOfCapturingGroups()); }

std::vector<std::string> Regex::group_names() const {
  std::vector<std::string> out(group_count() + 1);
  for (const auto& [name, idx] : *names_) out[static_cast<std::size_t>(idx)] = name;
  return out;
}

bool Regex::is_match(std::string_view text) const {
  return re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

std::optional<Match> Regex::run(std::string_view text, std::size_t from, int anchor) const {
  if (from > text.size()) return std::nullopt;
  const int n = re_->NumberOfCapturingGroups() + 1;
  // Most patterns have a few groups: their places live on the stack.
  constexpr int kOnStack = 10;
  re2::StringPiece on_stack[kOnStack];
  std::vector<re2::StringPiece> on_heap;
  re2::StringPiece* groups = on_stack;
  if (n > kOnStack) {
    on_heap.resize(static_cast<std::size_t>(n));
    groups = on_heap.data();
  }
  if (!re_->Match(re2::StringPiece(text.data(), text.size()), from, text.size(), static_cast<RE2::Anchor>(anchor),
                  groups, n))
    return std::nullopt;
  Match m;
  m.text_ = text;
  m.names_ = names_;
  m.spans_.reserve(static_cast<std::size_t>(n));
  for (const auto& g : std::span(groups, static_cast<std::size_t>(n))) {
    if (g.data() == nullptr) {
      m.spans_.emplace_back(std::nullopt);
    } else {
      auto b = static_cast<std::size_t>(g.data() - text.data());
      m.spans_.emplace_back(std::pair{b, b + g.size()});
    }
  }
  return m;
}

std::optional<Match> Regex::find(std::string_view text, std::size_t from) const {
  return run(text, from, RE2::UNANCHORED);
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::find_span(std::string_view text) const {
  re2::StringPiece whole;
  if (!re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, &whole, 1))
    return std::nullopt;
  const auto b = static_cast<std::size_t>(whole.data() - text.data());
  return std::pair{b, b + whole.size()};
}

std::optional<Match> Regex::full_match(std::string_view text) const { return run(text, 0, RE2::ANCHOR_BOTH); }

bool Regex::is_full_match(std::string_view text) const {
  return re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::ANCHOR_BOTH, nullptr, 0);
}

std::vector<Match> Regex::find_all(std::string_view text) const {
  // Offset of the next character boundary after `at`.
  auto next_char = [&](std::size_t at) {
    std::size_t n = at + 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
  };
  std::vector<Match> out;
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= text.size()) {
    auto m = find(text, pos);
    if (!m) break;
    bool empty = m->start() == m->end();
    if (empty && last_end && m->start() == *last_end) {
      // An empty match right where the previous one ended does not count.
      pos = next_char(m->start());
      continue;
    }
    last_end = m->end();
    pos = empty ? next_char(m->end()) : m->end();
    out.push_back(std::move(*m));
  }
  return out;
}

std::string Regex::replace(std::string_view text, std::string_view replacement) const {
  auto m = find(text);
  if (!m) return std::string(text);
  std::string out(text.substr(0, m->start()));
  out += m->expand(replacement);
  out.append(text.substr(m->end()));
  return out;
}

std::string Regex::replace_all(std::string_view text, const std::function<std::string(const Match&)>& fn) const {
  std::string out;
  std::size_t last = 0;
  for (const auto& m : find_all(text)) {
    out.append(text.substr(last, m.start() - last));
    out += fn(m);
    last = m.end();
  }
  out.append(text.substr(last));
  return out;
}

std::string Regex::replace_all(std::string_view text, std::string_view replacement) const {
  return replace_all(text, [&](const Match& m) { return m.expand(replacement); });
}

std::vector<std::string_view> Regex::split(std::string_view text) const {
  std::vector<std::string_view> out;
  std::size_t last = 0;
  for (const auto& m : find_all(text)) {
    out.push_back(text.substr(last, m.start() - last));
    last = m.end();
  }
  out.push_back(text.substr(last));
  return out;
}

std::string escape(std::string_view literal) {
  return RE2::QuoteMeta(re2::StringPiece(literal.data(), literal.size()));
}

}  // namespace halvo::regex
