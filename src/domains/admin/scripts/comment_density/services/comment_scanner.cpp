#include "domains/admin/scripts/comment_density/services/comment_scanner.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/text/each_line.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

enum class Family { c_style, markup, hash, none, general };

Family family_of(std::string_view language) {
  if (language == "rust" || language == "javascript" || language == "typescript" || language == "css")
    return Family::c_style;
  if (language == "html") return Family::markup;
  if (language == "python") return Family::hash;
  if (language == "json" || language == "yaml" || language == "toml" || language == "markdown") return Family::none;
  return Family::general;
}

// Languages whose quoted strings may run on over a line break.
bool strings_span_lines(std::string_view language) {
  return language == "rust" || language == "php" || language == "unknown";
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// At a single quote of Rust code: a character literal ('x', '\n', 'é')
// rather than a lifetime or a loop label.
bool opens_char_literal(std::string_view line, std::size_t at) {
  std::size_t next = at + 1;
  if (next >= line.size()) return false;
  if (line[next] == '\\') return true;
  std::size_t close = next + utf8_length(static_cast<unsigned char>(line[next]));
  return close < line.size() && line[close] == '\'';
}

class Scanner {
 public:
  explicit Scanner(std::string_view language)
      : family_(family_of(language)), rust_(language == "rust"), python_(language == "python"),
        span_(strings_span_lines(language)) {}

  bool counts_nothing() const { return family_ == Family::none; }

  bool comment_line(std::string_view line) {
    bool comment = false;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto at = [&](std::size_t k, std::string_view s) { return line.substr(k, s.size()) == s; };
    while (i < n) {
      char c = line[i];
      if (quote_ != 0) {
        if (c == '\\') {
          i += 2;
          continue;
        }
        if (c == quote_ && (!triple_ || (i + 2 < n && line[i + 1] == c && line[i + 2] == c))) {
          i += triple_ ? 3 : 1;
          quote_ = 0;
          triple_ = false;
          continue;
        }
        ++i;
        continue;
      }
      if (in_block_) {
        std::string_view end = family_ == Family::markup ? "-->" : "*/";
        if (at(i, end)) {
          in_block_ = false;
          i += end.size();
          continue;
        }
        if (!is_space(c)) comment = true;
        ++i;
        continue;
      }
      if (c == '"' || c == '\'') {
        if (rust_ && c == '\'' && !opens_char_literal(line, i)) {
          ++i;
          continue;
        }
        quote_ = c;
        if (python_ && i + 2 < n && line[i + 1] == c && line[i + 2] == c) {
          triple_ = true;
          i += 3;
        } else {
          ++i;
        }
        continue;
      }
      switch (family_) {
        case Family::c_style:
          if (at(i, "//")) return true;
          if (at(i, "/*")) {
            in_block_ = true;
            i += 2;
            while (i < n && line[i] == '*' && !at(i, "*/")) ++i;  // "/**" decoration
            continue;
          }
          break;
        case Family::markup:
          if (at(i, "<!--")) {
            in_block_ = true;
            i += 4;
            continue;
          }
          break;
        case Family::hash:
          if (c == '#') return true;
          break;
        case Family::general:
          if (c == '#' || at(i, "//")) return true;
          break;
        case Family::none:
          return false;
      }
      ++i;
    }
    // A quoted string ends with its line where the language allows no line
    // break inside one, unless the line ends in a continuing backslash.
    if (quote_ != 0 && !triple_ && !span_ && !ends_in_escape(line)) quote_ = 0;
    return comment;
  }

 private:
  Family family_;
  bool rust_, python_, span_;
  char quote_ = 0;
  bool triple_ = false;
  bool in_block_ = false;

  static bool ends_in_escape(std::string_view line) {
    std::size_t k = 0;
    while (k < line.size() && line[line.size() - 1 - k] == '\\') ++k;
    return k % 2 == 1;
  }
};

}  // namespace

std::string language_of_extension(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "unknown";
  std::string_view raw = name.substr(dot + 1);
  if (!text::is_valid_utf8(raw)) return "unknown";
  bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string ext = ascii ? text::to_ascii_lower(raw) : text::to_lower(raw);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> table{{
      {"c", "c"},          {"rs", "rust"},     {"js", "javascript"}, {"jsx", "javascript"}, {"ts", "typescript"},
      {"tsx", "typescript"}, {"py", "python"}, {"cc", "cpp"},        {"cpp", "cpp"},        {"cxx", "cpp"},
      {"cs", "csharp"},    {"go", "go"},       {"php", "php"},       {"java", "java"},      {"htm", "html"},
      {"html", "html"},    {"xml", "html"},    {"css", "css"},       {"json", "json"},      {"yml", "yaml"},
      {"yaml", "yaml"},    {"toml", "toml"},   {"md", "markdown"},
  }};
  for (const auto& [key, language] : table)
    if (key == ext) return std::string(language);
  if (ext == "markdown") return "markdown";
  return "unknown";
}

ScanResult count_comment_lines(std::string_view text, std::string_view path) {
  ScanResult r;
  r.language = language_of_extension(path);
  Scanner scanner(r.language);
  text::each_line(text, [&](std::string_view line) {
    ++r.total_lines;
    if (!scanner.counts_nothing() && scanner.comment_line(line)) ++r.comment_lines;
  });
  return r;
}

}  // namespace halvo::comment_density
