#include "domains/admin/code_analysis/comment_density/services/comment_scanner.h"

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
  bool nested_blocks = false;       // a "/*" inside a block comment opens one more level
  bool raw_strings = false;         // r"...", r#"..."# (also b- and c-prefixed): no escapes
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
    {{"rust"},
     {.comments = Comments::c_style, .strings_span_lines = true, .char_literals = true, .nested_blocks = true,
      .raw_strings = true}},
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

// Letters, digits, "_", "$" and every byte of a multi-byte character, by table: the
// scanner asks this of nearly every character of a script.
constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
  return t;
}();

inline bool is_word_char(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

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

// Words after which a "/" opens a regular expression: an operand follows them.
bool operand_follows(std::string_view word) {
  static constexpr std::array<std::string_view, 13> keywords{
      "return", "typeof", "instanceof", "in", "of", "new", "delete", "void", "throw", "case", "else", "yield", "await"};
  return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

bool starts_identifier(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool in_jsx_name(char c) { return is_word_char(c) || c == '-' || c == ':' || c == '.'; }

class Scanner {
 public:
  // `jsx`: the file may hold JSX elements (.js, .jsx, .tsx; not .ts, where
  // "<T>x" is a type assertion).
  Scanner(std::string_view language, bool jsx)
      : rules_(rules_of(language)), typescript_(language == "typescript"), jsx_(jsx && rules_.regex_literals) {}

  bool counts_nothing() const { return rules_.comments == Comments::none; }

  bool comment_line(std::string_view line) {
    bool comment = false;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto at = [&](std::size_t k, std::string_view s) { return line.substr(k, s.size()) == s; };
    // Opens a block comment at `i`, past the asterisks that decorate "/**".
    auto open_block = [&] {
      in_block_ = true;
      ++depth_;
      i += 2;
      while (i < n && line[i] == '*' && !at(i, "*/")) ++i;
    };
    while (i < n) {
      char c = line[i];
      if (quote_ != 0 && raw_hashes_ >= 0) {
        // A raw string: to a quote followed by as many "#" as opened it.
        const std::size_t close = line.find('"', i);
        if (close == std::string_view::npos) break;
        const std::size_t hashes = static_cast<std::size_t>(raw_hashes_);
        std::size_t k = close + 1;
        while (k < n && k - close - 1 < hashes && line[k] == '#') ++k;
        i = k;
        if (k - close - 1 == hashes) {
          quote_ = 0;
          raw_hashes_ = -1;
        }
        continue;
      }
      if (quote_ != 0) {
        // Straight to the next character that can matter inside the string.
        const bool in_template = quote_ == '`';
        while (i < n && c != quote_ && c != '\\' && !(in_template && c == '$')) c = ++i < n ? line[i] : '\0';
        if (i >= n) break;
        if (c == '\\') {
          i += 2;
          continue;
        }
        if (quote_ == '`' && c == '$' && i + 1 < n && line[i + 1] == '{') {
          frames_.push_back({Frame::template_code});  // `${`: code up to its closing brace
          quote_ = 0;
          code_token(true);
          i += 2;
          continue;
        }
        if (c == quote_ && (!triple_ || (i + 2 < n && line[i + 1] == c && line[i + 2] == c))) {
          i += triple_ ? 3 : 1;
          quote_ = 0;
          code_token(false);
          triple_ = false;
          continue;
        }
        ++i;
        continue;
      }
      if (jsx_quote_ != 0) {  // an attribute's value: no escapes, over any number of lines
        if (c == jsx_quote_) jsx_quote_ = 0;
        ++i;
        continue;
      }
      if (in_block_ && rules_.nested_blocks) {
        // To the next marker that closes a level or opens one more, noting
        // whether any text stands before it.
        std::size_t k = i;
        for (; k < n && !at(k, "*/") && !at(k, "/*"); ++k) comment = comment || !is_space(line[k]);
        if (k >= n) break;
        i = k;
        if (at(k, "/*")) {
          open_block();
          continue;
        }
        i += 2;
        if (--depth_ == 0) in_block_ = false;
        continue;
      }
      if (in_block_) {
        // To the end marker, noting whether any text stands before it.
        const std::string_view end = rules_.comments == Comments::markup ? "-->" : "*/";
        const std::size_t close = line.find(end, i);
        const std::size_t stop = close == std::string_view::npos ? n : close;
        for (std::size_t k = i; !comment && k < stop; ++k) comment = !is_space(line[k]);
        if (close == std::string_view::npos) break;
        in_block_ = false;
        depth_ = 0;
        i = close + end.size();
        continue;
      }
      if (in_jsx()) {
        // Markup: a tag's names, attributes and comments, or an element's text.
        const Frame kind = frames_.back().kind;
        const char next = i + 1 < n ? line[i + 1] : '\0';
        bool markup = true;
        if (kind == Frame::jsx_children) {
          if (c == '{') {
            frames_.push_back({Frame::jsx_code});
            code_token(true);
          } else if (c == '<' && next == '/') {
            frames_.push_back({Frame::jsx_closing_tag});
            ++i;
          } else if (c == '<' && (starts_identifier(next) || next == '>')) {
            frames_.push_back({Frame::jsx_tag});
          } else if (c == '<' || c == '>' || c == '}') {
            markup = false;  // no element's text holds these: the "<" was no element's
          }
        } else if (is_space(c) || in_jsx_name(c)) {
        } else if (c == '/' && next == '/') {
          return true;
        } else if (c == '/' && next == '*') {
          open_block();
          continue;
        } else if (c == '>') {
          if (kind == Frame::jsx_tag) {
            frames_.back().kind = Frame::jsx_children;
          } else {
            frames_.pop_back();  // the closing tag and the element it closes
            if (in_jsx()) frames_.pop_back();
            element_closed();
          }
        } else if (kind == Frame::jsx_closing_tag) {
          markup = false;
        } else if (c == '/' && next == '>') {
          frames_.pop_back();
          element_closed();
          ++i;
        } else if (c == '=') {
        } else if (c == '"' || c == '\'') {
          jsx_quote_ = c;
        } else if (c == '{') {
          frames_.push_back({Frame::jsx_code});
          code_token(true);
        } else if (c == '<' && starts_identifier(next)) {
          frames_.push_back({Frame::jsx_tag});  // an element as an attribute's value
        } else {
          markup = false;
        }
        if (markup) {
          ++i;
          continue;
        }
        // Not JSX after all (a comparison, a type's parameters): code again from here.
        while (in_jsx()) frames_.pop_back();
      }
      if (rules_.raw_strings && (c == 'r' || c == 'b' || c == 'c') && (i == 0 || !is_word_char(line[i - 1]))) {
        if (auto quote = raw_string_quote(line, i); quote != std::string_view::npos) {
          raw_hashes_ = static_cast<int>(std::count(line.begin() + static_cast<std::ptrdiff_t>(i),
                                                    line.begin() + static_cast<std::ptrdiff_t>(quote), '#'));
          quote_ = '"';
          i = quote + 1;
          continue;
        }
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
      if ((c == '{' || c == '}') && !frames_.empty()) {
        Open& open = frames_.back();
        if (c == '{') {
          ++open.braces;
        } else if (open.braces > 0) {
          --open.braces;
        } else {
          const bool in_template = open.kind == Frame::template_code;
          frames_.pop_back();
          ++i;
          if (in_template) quote_ = '`';  // back in the template's text
          continue;                       // or in the markup around `{…}`
        }
      }
      switch (rules_.comments) {
        case Comments::c_style:
          if (at(i, "//")) return true;
          if (at(i, "/*")) {
            open_block();
            continue;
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
      if (rules_.regex_literals && !is_space(c)) {
        i = code(line, i);
        continue;
      }
      ++i;
    }
    // A quoted string ends with its line where the language allows no line
    // break inside one, unless the line ends in a continuing backslash.
    if (quote_ != 0 && quote_ != '`' && !triple_ && !rules_.strings_span_lines && !ends_in_escape(line)) quote_ = 0;
    return comment;
  }

 private:
  // What is open around the code being read: a template's `${…}`, or JSX (a
  // tag, an element's text, or a `{…}` of code inside either).
  enum class Frame : std::uint8_t { template_code, jsx_code, jsx_tag, jsx_closing_tag, jsx_children };
  struct Open {
    Frame kind;
    std::uint32_t braces = 0;  // code frames: the braces opened inside
  };

  bool in_jsx() const {
    if (frames_.empty()) return false;
    Frame k = frames_.back().kind;
    return k == Frame::jsx_tag || k == Frame::jsx_closing_tag || k == Frame::jsx_children;
  }

  // The last token of code was one after which an operand begins (`operand`),
  // or one that ends an expression.
  void code_token(bool operand) {
    operand_ = operand;
    after_less_ = false;
    after_dot_ = false;
    last_word_ = {};
  }

  // An element has closed: its parent's text goes on, or an expression has
  // ended with it.
  void element_closed() {
    if (!in_jsx()) code_token(false);
  }

  // Reads the token of JavaScript or TypeScript code at `i` (no string,
  // comment or brace of a frame) and answers where the next one begins. A "/"
  // opens a regular expression to its closing "/" on the line where an
  // operand begins: at the start, after an operator, an opening bracket or a
  // keyword such as return. After an identifier, a number, ")", "]", "}" or
  // a postfix "++", "--" (or TypeScript's "!") it divides; after "<" it
  // closes a tag. A "<" where an operand begins opens a JSX element.
  std::size_t code(std::string_view line, std::size_t i) {
    const std::size_t n = line.size();
    const char c = line[i];
    const char next = i + 1 < n ? line[i + 1] : '\0';
    if (!last_word_.empty() && std::string_view("/<+-!.").find(c) != std::string_view::npos)
      operand_ = operand_follows(last_word_);
    if (is_word_char(c)) {
      std::size_t end = i;
      const bool number = c >= '0' && c <= '9';
      while (end < n && (is_word_char(line[end]) || (number && line[end] == '.'))) ++end;
      const bool member = after_dot_;
      code_token(false);
      // Whether an operand follows (a keyword such as return) is asked only where it matters.
      if (!number && !member) last_word_ = line.substr(i, end - i);
      return end;
    }
    if (c == '/') {
      if (operand_ && !after_less_) {
        if (auto end = regex_end(line, i); end != std::string_view::npos) {
          code_token(false);
          return end;
        }
      }
      code_token(true);
      return i + 1;
    }
    if (c == '.' && next >= '0' && next <= '9' && operand_) {
      std::size_t end = i + 1;
      while (end < n && (is_word_char(line[end]) || line[end] == '.')) ++end;
      code_token(false);
      return end;
    }
    if ((c == '+' || c == '-') && next == c) {
      code_token(operand_);  // prefix: an operand follows; postfix: an expression ended
      return i + 2;
    }
    if (c == '!' && typescript_ && !operand_ && next != '=') return i + 1;  // x!: still an expression
    if (c == '<' && jsx_ && operand_ && opens_element(line, i)) {
      frames_.push_back({Frame::jsx_tag});
      return i + 1;
    }
    const bool ends = c == ')' || c == ']' || c == '}';
    code_token(!ends);
    after_less_ = c == '<';
    after_dot_ = c == '.' || c == '#';
    return i + 1;
  }

  // Whether the "<" at `at`, where an operand begins, opens a JSX element
  // ("<div", "<>") rather than a TypeScript arrow's type parameters
  // ("<T,>", "<T extends U>").
  bool opens_element(std::string_view line, std::size_t at) const {
    std::size_t k = at + 1;
    if (k < line.size() && line[k] == '>') return true;
    if (k >= line.size() || !starts_identifier(line[k])) return false;
    if (!typescript_) return true;
    while (k < line.size() && in_jsx_name(line[k])) ++k;
    while (k < line.size() && is_space(line[k])) ++k;
    if (k < line.size() && line[k] == ',') return false;
    std::string_view rest = line.substr(k);
    return !(rest.starts_with("extends") && (rest.size() == 7 || is_space(rest[7])));
  }

  Rules rules_;
  bool typescript_ = false;
  bool jsx_ = false;
  bool operand_ = true;  // where the last token of code leaves off, an operand begins
  bool after_less_ = false;  // that token was "<"
  bool after_dot_ = false;   // it was "." or "#": a word now names a member
  std::string_view last_word_;  // it was this word (not a member, not a number), in the text
  std::vector<Open> frames_;
  char quote_ = 0;
  int raw_hashes_ = -1;  // in a raw string: the number of "#" that close it with the quote
  char jsx_quote_ = 0;
  bool triple_ = false;
  bool in_block_ = false;
  std::uint32_t depth_ = 0;  // the block comments open, one inside the other where they nest

  // Where the quote of a Rust raw string opened at `at` stands ("r", "br" or
  // "cr", any number of "#", then the quote), or npos: a raw identifier
  // (r#type) or a name.
  static std::size_t raw_string_quote(std::string_view line, std::size_t at) {
    std::size_t k = at;
    if (line[k] != 'r') ++k;
    if (k >= line.size() || line[k] != 'r') return std::string_view::npos;
    ++k;
    while (k < line.size() && line[k] == '#') ++k;
    return k < line.size() && line[k] == '"' ? k : std::string_view::npos;
  }

  static bool ends_in_escape(std::string_view line) {
    std::size_t k = 0;
    while (k < line.size() && line[line.size() - 1 - k] == '\\') ++k;
    return k % 2 == 1;
  }
};

// Whether a file of this name may hold JSX: the extensions js, jsx and tsx.
bool may_hold_jsx(std::string_view path) {
  auto dot = path.find_last_of("./");
  if (dot == std::string_view::npos || path[dot] != '.') return false;
  std::string ext = text::to_ascii_lower(path.substr(dot + 1));
  return ext == "js" || ext == "jsx" || ext == "tsx";
}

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
  Scanner scanner(r.language, may_hold_jsx(path));
  text::each_line(text, [&](std::string_view line) {
    ++r.total_lines;
    if (!scanner.counts_nothing() && scanner.comment_line(line)) ++r.comment_lines;
  });
  return r;
}

}  // namespace halvo::comment_density
