#include "domains/admin/code_analysis/modularity/services/script_specifiers.h"

#include <array>
#include <cstddef>

namespace halvo::modularity {

namespace {

enum class Kind { word, string, template_head, template_tail, punct };

struct Token {
  Kind kind = Kind::punct;
  std::string_view text;  // a word, a punctuator's character, a string's raw body, a template's raw text
                          // up to its end or its first substitution
  bool member = false;    // a word right after "." or "?." or "#": a property, not a keyword
  bool closed = true;     // a string closed on its line, a template closed without a substitution
  bool substitution = false;  // a template head that a `${` ends
  char next = 0;          // a punctuator: the character right after it
};

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Words after which a "/" opens a regular expression rather than dividing.
bool regex_may_follow(std::string_view word) {
  static constexpr std::array<std::string_view, 16> words{"return", "typeof", "instanceof", "in",    "of",    "new",
                                                          "delete", "void",   "throw",      "case",  "do",    "else",
                                                          "yield",  "await",  "extends",    "export"};
  for (auto w : words)
    if (w == word) return true;
  return false;
}

// A string's value: the escapes of its raw body undone (a line continuation
// dropped, a named escape its character, any other escaped character itself).
std::string cooked(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out += raw[i];
      continue;
    }
    char c = raw[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '0': out += '\0'; break;
      case '\r':
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default: out += c;
    }
  }
  return out;
}

// Reads the module statements and calls out of the token stream.
class Reader {
 public:
  explicit Reader(bool typescript) : typescript_(typescript) {}

  void take(const Token& t) {
    while (!step(t)) state_ = State::idle;  // a token that ends a form is looked at again from idle
    if (t.kind == Kind::word) previous_word_ = t.text;
    else previous_word_ = {};
  }

  std::vector<std::string> result() && {
    if (typescript_ || type_ == Type::es) return std::move(es_);
    if (type_ == Type::cjs) return std::move(cjs_);
    return {};
  }

 private:
  enum class Type { none, es, cjs, amd };
  enum class State {
    idle,
    after_import,      // import
    import_clause,     // import a, { b } / import * as c
    import_from,       // import … from
    import_equals,     // import a =
    import_require,    // import a = require
    after_require,     // require
    call_argument,     // require( / import(
    call_template,     // require(`x${ … up to the template's end
    call_end,          // require('x' / import('x'
    after_export,      // export
    export_star,       // export *
    export_star_as,    // export * as
    export_clause_end, // export { … } / export * as a
    export_from,       // export … from
    after_define,      // define
    define_argument,   // define(
    after_module,      // module
    module_dot,        // module.
    exports_name,      // module.exports / exports
    exports_dot,       // module.exports. / exports.
    exports_member,    // module.exports.a / exports.a
  };
  enum class Callee { require, import, ts_require };

  static bool is(const Token& t, char c) { return t.kind == Kind::punct && t.text[0] == c; }
  static bool is_word(const Token& t, std::string_view w) { return t.kind == Kind::word && !t.member && t.text == w; }
  static bool is_assignment(const Token& t) { return is(t, '=') && t.next != '=' && t.next != '>'; }

  // An empty specifier names nothing.
  static void add(std::vector<std::string>& list, std::string specifier) {
    if (!specifier.empty()) list.push_back(std::move(specifier));
  }

  void mark(Type t) {
    if (type_ == Type::none) type_ = t;
  }

  // Handles `t` in the current state; false when `t` does not continue it.
  bool step(const Token& t) {
    switch (state_) {
      case State::idle:
        if (t.kind != Kind::word || t.member) return true;
        if (t.text == "import") state_ = State::after_import;
        else if (t.text == "export") state_ = State::after_export;
        else if (t.text == "require" && previous_word_ != "function") state_ = State::after_require;
        else if (t.text == "define" && previous_word_ != "function") state_ = State::after_define;
        else if (t.text == "module") state_ = State::after_module;
        else if (t.text == "exports" && previous_word_ != "const" && previous_word_ != "let" && previous_word_ != "var")
          state_ = State::exports_name;
        return true;

      case State::after_import:
        if (is(t, '(')) {
          mark(Type::es);
          callee_ = Callee::import;
          state_ = State::call_argument;
          return true;
        }
        if (t.kind == Kind::string) {
          mark(Type::es);
          if (t.closed) add(es_, cooked(t.text));
          state_ = State::idle;
          return true;
        }
        if (t.kind == Kind::word || is(t, '{') || is(t, '*')) {
          mark(Type::es);
          state_ = State::import_clause;
          depth_ = 0;
          words_ = 0;
          return step(t);
        }
        return false;  // import.meta, or a property named import

      case State::import_clause:
        if (is(t, '{')) ++depth_;
        else if (is(t, '}')) {
          if (depth_ == 0) return false;
          --depth_;
        } else if (depth_ > 0) {
          return !is(t, ';');
        } else if (is_word(t, "from")) {
          state_ = State::import_from;
        } else if (t.kind == Kind::word) {
          if (++words_ > 4) return false;
        } else if (typescript_ && is_assignment(t)) {
          state_ = State::import_equals;
        } else if (!is(t, ',') && !is(t, '*')) {
          return false;
        }
        return true;

      case State::import_from:
        if (t.kind == Kind::string) {
          if (t.closed) add(es_, cooked(t.text));
          state_ = State::idle;
          return true;
        }
        state_ = State::import_clause;  // `import from from 'x'`: the first "from" was a name
        return step(t);

      case State::import_equals:
        if (!is_word(t, "require")) return false;
        state_ = State::import_require;
        return true;

      case State::import_require:
        if (!is(t, '(')) return false;
        callee_ = Callee::ts_require;
        state_ = State::call_argument;
        return true;

      case State::after_require:
        if (!is(t, '(')) return false;
        callee_ = Callee::require;
        state_ = State::call_argument;
        return true;

      case State::call_argument:
        if (callee_ == Callee::require) mark(is(t, '[') ? Type::amd : Type::cjs);
        if (t.kind == Kind::string && t.closed) {
          pending_ = cooked(t.text);
          state_ = State::call_end;
          return true;
        }
        if (t.kind == Kind::template_head && callee_ == Callee::require && (t.closed || t.substitution)) {
          pending_ = std::string(t.text);  // the raw text before the first substitution
          state_ = t.closed ? State::call_end : State::call_template;
          depth_ = 1;
          return true;
        }
        return false;

      case State::call_template:
        if (t.kind == Kind::template_head && t.substitution) ++depth_;
        else if (t.kind == Kind::template_tail && --depth_ == 0) state_ = State::call_end;
        return true;

      case State::call_end:
        if (is(t, ')') || is(t, ',')) {
          if (callee_ == Callee::require) {
            if (!typescript_) add(cjs_, std::move(pending_));
          } else {
            add(es_, std::move(pending_));
          }
        }
        return false;

      case State::after_export:
        if (is(t, ':') || is(t, '(') || is(t, ',') || is(t, ')') || is(t, '}') || is(t, ']') || is(t, '=') ||
            is(t, '.') || is(t, ';'))
          return false;  // a property or a method named export, or `export =`
        mark(Type::es);
        if (is(t, '*')) {
          state_ = State::export_star;
        } else if (is(t, '{')) {
          state_ = State::import_clause;  // the braces are read as an import's, then "from"
          depth_ = 0;
          words_ = 4;                      // no word may follow the closing brace but "from"
          return step(t);
        } else if (!is_word(t, "type")) {
          state_ = State::idle;
        }
        return true;

      case State::export_star:
        if (is_word(t, "as")) state_ = State::export_star_as;
        else if (is_word(t, "from")) state_ = State::export_from;
        else return false;
        return true;

      case State::export_star_as:
        if (t.kind != Kind::word && t.kind != Kind::string) return false;
        state_ = State::export_clause_end;
        return true;

      case State::export_clause_end:
        if (!is_word(t, "from")) return false;
        state_ = State::export_from;
        return true;

      case State::export_from:
        if (t.kind != Kind::string) return false;
        if (t.closed) add(es_, cooked(t.text));
        state_ = State::idle;
        return true;

      case State::after_define:
        if (!is(t, '(')) return false;
        state_ = State::define_argument;
        return true;

      case State::define_argument:
        if (is(t, '[') || is(t, '{') || is_word(t, "function")) mark(Type::amd);
        return false;

      case State::after_module:
        if (!is(t, '.')) return false;
        state_ = State::module_dot;
        return true;

      case State::module_dot:
        if (t.kind != Kind::word || t.text != "exports") return false;
        state_ = State::exports_name;
        return true;

      case State::exports_name:
      case State::exports_member:
        if (is_assignment(t)) {
          mark(Type::cjs);
          state_ = State::idle;
          return true;
        }
        if (state_ == State::exports_name && is(t, '.')) {
          state_ = State::exports_dot;
          return true;
        }
        return false;

      case State::exports_dot:
        if (t.kind != Kind::word) return false;
        state_ = State::exports_member;
        return true;
    }
    return false;
  }

  bool typescript_;
  Type type_ = Type::none;
  State state_ = State::idle;
  Callee callee_ = Callee::require;
  int depth_ = 0;       // braces open in an import or export clause
  int words_ = 0;       // words of an import clause outside its braces
  std::string pending_;
  std::string_view previous_word_;
  std::vector<std::string> es_, cjs_;
};

// Cuts `text` into tokens and hands each to `reader`. Comments, regular
// expressions and the text of template literals give no token; a template
// literal's `${…}` parts are code again, to any depth.
void tokenize(std::string_view text, Reader& reader) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool regex_allowed = true;  // a "/" here opens a regular expression
  bool after_dot = false;     // the last punctuator was "." (not "..."), "?." or "#"
  std::vector<int> open_braces;  // per `${` being read: the braces opened inside it

  // Reads a template literal's text from `i` (just inside a backquote or right
  // after the `}` that closes a substitution) to its closing backquote or its
  // next `${`, and says which ended it.
  enum class End { backquote, substitution, text_end };
  auto template_text = [&]() -> End {
    while (i < n) {
      char c = text[i];
      if (c == '\\') {
        i += 2;
      } else if (c == '`') {
        ++i;
        return End::backquote;
      } else if (c == '$' && i + 1 < n && text[i + 1] == '{') {
        i += 2;
        open_braces.push_back(0);
        return End::substitution;
      } else {
        ++i;
      }
    }
    i = n;
    return End::text_end;
  };

  if (text.starts_with("#!")) {
    auto nl = text.find('\n');
    i = nl == std::string_view::npos ? n : nl;
  }
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      auto nl = text.find('\n', i);
      i = nl == std::string_view::npos ? n : nl;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      auto close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
      continue;
    }
    if (is_word_char(c)) {
      std::size_t start = i;
      while (i < n && is_word_char(text[i])) ++i;
      Token t{Kind::word, text.substr(start, i - start), after_dot};
      reader.take(t);
      after_dot = false;
      regex_allowed = (c < '0' || c > '9') && !t.member && regex_may_follow(t.text);
      continue;
    }
    if (c == '\'' || c == '"') {
      std::size_t start = ++i;
      bool closed = false;
      while (i < n) {
        char d = text[i];
        if (d == '\\') {
          i += 2;
          continue;
        }
        if (d == c) {
          closed = true;
          break;
        }
        if (d == '\n') break;  // a quote left open ends with its line
        ++i;
      }
      std::size_t end = std::min(i, n);
      Token t{Kind::string, text.substr(start, end - start)};
      t.closed = closed;
      reader.take(t);
      if (closed) ++i;
      after_dot = false;
      regex_allowed = false;
      continue;
    }
    if (c == '`') {
      std::size_t start = ++i;
      End end = template_text();
      std::size_t stop = end == End::backquote ? i - 1 : end == End::substitution ? i - 2 : n;
      Token t{Kind::template_head, text.substr(start, stop - start)};
      t.closed = end == End::backquote;  // a whole template, without substitutions
      t.substitution = end == End::substitution;
      reader.take(t);
      after_dot = false;
      regex_allowed = end == End::substitution;
      continue;
    }
    if (c == '}' && !open_braces.empty()) {
      if (open_braces.back() == 0) {
        open_braces.pop_back();
        ++i;
        End end = template_text();
        if (end != End::substitution) reader.take(Token{Kind::template_tail});
        regex_allowed = end == End::substitution;
        after_dot = false;
        continue;
      }
      --open_braces.back();
    } else if (c == '{' && !open_braces.empty()) {
      ++open_braces.back();
    }
    if (c == '/' && regex_allowed) {
      ++i;
      bool in_class = false;
      while (i < n && text[i] != '\n') {
        char d = text[i];
        if (d == '\\') {
          i += 2;
          continue;
        }
        ++i;
        if (d == '[') in_class = true;
        else if (d == ']') in_class = false;
        else if (d == '/' && !in_class) break;
      }
      while (i < n && is_word_char(text[i])) ++i;  // flags
      after_dot = false;
      regex_allowed = false;
      continue;
    }
    Token t{Kind::punct, text.substr(i, 1)};
    t.next = i + 1 < n ? text[i + 1] : '\0';
    reader.take(t);
    const bool spread = c == '.' && (t.next == '.' || (i > 0 && text[i - 1] == '.'));
    after_dot = (c == '.' && !spread) || c == '#';
    regex_allowed = c != ')' && c != ']' && c != '}';
    ++i;
  }
}

}  // namespace

std::vector<std::string> script_specifiers(std::string_view text, std::string_view language) {
  Reader reader(language == "typescript");
  tokenize(text, reader);
  return std::move(reader).result();
}

}  // namespace halvo::modularity
