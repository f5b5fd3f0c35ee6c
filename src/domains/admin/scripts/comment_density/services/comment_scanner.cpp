#include "domains/admin/scripts/comment_density/services/comment_scanner.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "support/text/each_line.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

// Which comment markers a family of languages has.
enum class Comments {
  c_style,  // "//" and "/* */"
  markup,   // "<!-- -->"
  hash,     // "#"
  general,  // "#" and "//", no block comments
  none,     // no comments: the file counts none
};

// The scanning rules of one family of languages.
struct Rules {
  Comments comments = Comments::general;
  bool strings_span_lines = false;  // a "..." or '...' string runs on over a line break
  bool char_literals = false;       // a ' opens a string only as a character literal ('x', not 'a)
  bool triple_quotes = false;       // """ and ''' open strings that run to their closing triple
  bool backquotes = false;          // a `...` string, which runs on over line breaks
  bool regex_literals = false;      // a "/" where an operand begins opens a regular expression
};

struct Family {
  std::array<std::string_view, 4> languages;
  Rules rules;
};

// One row per family. Any other language (c, cpp, csharp, go, java, ...) is
// of the general family: "#" and "//" line comments, strings ending with
// their line.
constexpr Rules kGeneralRules{.comments = Comments::general};
constexpr std::array<Family, 8> kFamilies{{
    {{"rust"}, {.comments = Comments::c_style, .strings_span_lines = true, .char_literals = true}},
    {{"javascript", "typescript"}, {.comments = Comments::c_style, .backquotes = true, .regex_literals = true}},
    {{"css"}, {.comments = Comments::c_style}},
    {{"html"}, {.comments = Comments::markup}},
    {{"python"}, {.comments = Comments::hash, .triple_quotes = true}},
    {{"json", "yaml", "toml", "markdown"}, {.comments = Comments::none}},
    {{"php"}, {.comments = Comments::general, .strings_span_lines = true}},
    {{"unknown"}, {.comments = Comments::general, .strings_span_lines = true}},
}};

Rules rules_of(std::string_view language) {
  for (const auto& family : kFamilies)
    for (auto name : family.languages)
      if (!name.empty() && name == language) return family.rules;
  return kGeneralRules;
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

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where the regular expression opened by the "/" at `at` ends (after its
// closing "/"), or npos when it does not close on its line: then the "/" divides.
std::size_t regex_end(std::string_view line, std::size_t at) {
  bool in_class = false;
  for (std::size_t k = at + 1; k < line.size(); ++k) {
    char c = line[k];
    if (c == '\\') ++k;
    else if (c == '[') in_class = true;
    else if (c == ']') in_class = false;
    else if (c == '/' && !in_class) return k + 1;
  }
  return std::string_view::npos;
}

class Scanner {
 public:
  explicit Scanner(std::string_view language) : rules_(rules_of(language)) {}

  bool counts_nothing() const { return rules_.comments == Comments::none; }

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
        if (quote_ == '`' && c == '$' && i + 1 < n && line[i + 1] == '{') {
          substitutions_.push_back(0);  // `${`: code up to its closing brace
          quote_ = 0;
          last_code_ = '{';
          i += 2;
          continue;
        }
        if (c == quote_ && (!triple_ || (i + 2 < n && line[i + 1] == c && line[i + 2] == c))) {
          i += triple_ ? 3 : 1;
          quote_ = 0;
          last_code_ = c;
          triple_ = false;
          continue;
        }
        ++i;
        continue;
      }
      if (in_block_) {
        std::string_view end = rules_.comments == Comments::markup ? "-->" : "*/";
        if (at(i, end)) {
          in_block_ = false;
          i += end.size();
          continue;
        }
        if (!is_space(c)) comment = true;
        ++i;
        continue;
      }
      if (c == '"' || c == '\'' || (c == '`' && rules_.backquotes)) {
        if (rules_.char_literals && c == '\'' && !opens_char_literal(line, i)) {
          ++i;
          continue;
        }
        quote_ = c;
        if (rules_.triple_quotes && i + 2 < n && line[i + 1] == c && line[i + 2] == c) {
          triple_ = true;
          i += 3;
        } else {
          ++i;
        }
        continue;
      }
      if ((c == '{' || c == '}') && !substitutions_.empty()) {
        if (c == '{') {
          ++substitutions_.back();
        } else if (substitutions_.back() == 0) {
          substitutions_.pop_back();  // back in the template's text
          quote_ = '`';
          ++i;
          continue;
        } else {
          --substitutions_.back();
        }
      }
      switch (rules_.comments) {
        case Comments::c_style:
          if (at(i, "//")) return true;
          if (at(i, "/*")) {
            in_block_ = true;
            i += 2;
            while (i < n && line[i] == '*' && !at(i, "*/")) ++i;  // "/**" decoration
            continue;
          }
          if (c == '/' && rules_.regex_literals && regex_may_start(line, i)) {
            if (auto end = regex_end(line, i); end != std::string_view::npos) {
              i = end;
              last_code_ = '/';
              continue;
            }
          }
          break;
        case Comments::markup:
          if (at(i, "<!--")) {
            in_block_ = true;
            i += 4;
            continue;
          }
          break;
        case Comments::hash:
          if (c == '#') return true;
          break;
        case Comments::general:
          if (c == '#' || at(i, "//")) return true;
          break;
        case Comments::none:
          return false;
      }
      if (!is_space(c)) last_code_ = c;
      ++i;
    }
    // A quoted string ends with its line where the language allows no line
    // break inside one, unless the line ends in a continuing backslash.
    if (quote_ != 0 && quote_ != '`' && !triple_ && !rules_.strings_span_lines && !ends_in_escape(line)) quote_ = 0;
    return comment;
  }

 private:
  // Whether a "/" at `at` stands where an operand begins: at the start, after
  // an operator or an opening bracket, or after a keyword such as return.
  bool regex_may_start(std::string_view line, std::size_t at) const {
    if (last_code_ == 0) return true;
    if (is_word_char(last_code_)) {
      std::size_t end = at;
      while (end > 0 && is_space(line[end - 1])) --end;
      std::size_t start = end;
      while (start > 0 && is_word_char(line[start - 1])) --start;
      static constexpr std::array<std::string_view, 13> keywords{
          "return", "typeof", "instanceof", "in", "of", "new", "delete", "void", "throw", "case", "else", "yield",
          "await"};
      std::string_view word = line.substr(start, end - start);
      return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
    }
    return std::string_view("(,=:[!&|?{};+-*%<>~^").find(last_code_) != std::string_view::npos;
  }

  Rules rules_;
  char last_code_ = 0;  // the last character of code outside strings and comments
  std::vector<std::uint32_t> substitutions_;  // per `${` open: the braces opened inside it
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
