/*
 * Finds the nearest `.env` file, parses it in one forward pass and puts its variables into the
 * process's overlay where the name has no value yet. Parsing stops at the first malformed entry
 * but keeps those before it, and loading applies these before it reports the error. So a failed
 * load may still have set variables.
 */
#include "platform/env/dotenv.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/env/env.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::env {
namespace {

// Newline is left out on purpose: it ends an entry, so skipping blanks must never run on into the
// next line.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// A cursor over the text: `i_` only moves forward, and each newline it passes goes through
// count_newline, which keeps `line_` right. The text is only viewed, so it must outlive the
// reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  DotenvContents run() {
    DotenvContents out;
    while (i_ < s_.size()) {
      skip_blanks_and_newlines();
      if (i_ >= s_.size()) break;
      if (s_[i_] == '#') {
        skip_line();
        continue;
      }
      // Kept because a quoted value may span lines; an error names the line where the entry began.
      const std::size_t line_start = line_;
      auto entry = variable();
      if (!entry) {
        out.error = "line " + std::to_string(line_start) + ": " + entry.error().text();
        break;
      }
      out.variables.push_back(std::move(*entry));
    }
    return out;
  }

 private:
  Result<std::pair<std::string, std::string>> variable() {
    // The blank after the word is required, so `export=1` and `exported=1` are read as ordinary
    // names.
    if (s_.substr(i_, 6) == "export" && i_ + 6 < s_.size() && blank(s_[i_ + 6])) {
      i_ += 6;
      skip_blanks();
    }
    const std::size_t begin = i_;
    while (i_ < s_.size() && name_char(s_[i_])) ++i_;
    if (i_ == begin) return fail("expected a variable name");
    std::string name(s_.substr(begin, i_ - begin));
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '=') return fail("expected '=' after " + text::quoted_start(name));
    ++i_;
    skip_blanks();
    HALVO_ASSIGN_OR_RETURN(auto value, this->value());
    // Only blanks or a comment may follow on the line.
    skip_blanks();
    if (i_ < s_.size() && s_[i_] == '#') skip_line();
    if (i_ < s_.size() && s_[i_] != '\n') return fail("unexpected text after the value of " + text::quoted_start(name));
    return std::pair{std::move(name), std::move(value)};
  }

  // An unquoted value ends at a blank or newline, and `#` is part of it: `A=b#c` gives "b#c",
  // while `A=b #c` gives "b" and a comment. `A=` at the end of a line gives an empty string.
  Result<std::string> value() {
    if (i_ < s_.size() && s_[i_] == '\'') return single_quoted();
    if (i_ < s_.size() && s_[i_] == '"') return double_quoted();
    const std::size_t begin = i_;
    while (i_ < s_.size() && s_[i_] != '\n' && !blank(s_[i_]) && s_[i_] != '\'' && s_[i_] != '"') ++i_;
    if (i_ < s_.size() && (s_[i_] == '\'' || s_[i_] == '"')) return fail("a quote inside an unquoted value");
    return std::string(s_.substr(begin, i_ - begin));
  }

  // Takes everything up to the next quote as it stands, backslashes included, so the value cannot
  // hold a single quote.
  Result<std::string> single_quoted() {
    const std::size_t begin = ++i_;
    while (i_ < s_.size() && s_[i_] != '\'') count_newline(s_[i_++]);
    if (i_ >= s_.size()) return fail("unterminated single quote");
    // The length uses `i_` before the increment, which then steps over the closing quote.
    return std::string(s_.substr(begin, i_++ - begin));
  }

  Result<std::string> double_quoted() {
    ++i_;
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\') {
        // A backslash as the last character leaves the loop and is reported as an unterminated
        // quote.
        if (i_ >= s_.size()) break;
        switch (const char e = s_[i_++]) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case '"': case '\\': case '$': case '\'': out += e; break;
          default: return fail(fmt::format("unknown escape \\{}", e));
        }
        continue;
      }
      count_newline(c);
      out += c;
    }
    if (i_ >= s_.size()) return fail("unterminated double quote");
    ++i_;
    return out;
  }

  void count_newline(char c) {
    if (c == '\n') ++line_;
  }
  void skip_blanks() {
    while (i_ < s_.size() && blank(s_[i_])) ++i_;
  }
  void skip_blanks_and_newlines() {
    while (i_ < s_.size() && (blank(s_[i_]) || s_[i_] == '\n')) count_newline(s_[i_++]);
  }
  // Stops in front of the newline, so that the caller still sees the end of the line and the
  // newline is counted later.
  void skip_line() {
    while (i_ < s_.size() && s_[i_] != '\n') ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

DotenvContents parse_dotenv(std::string_view text) { return Reader(text).run(); }

std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start) {
  std::error_code ec;
  // Made absolute so that the walk can climb: from /a/b it tries /a/b/.env, /a/.env, then /.env.
  std::filesystem::path dir = std::filesystem::absolute(start, ec);
  if (ec) return std::nullopt;
  while (true) {
    auto candidate = dir / ".env";
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    // The root is its own parent; without this test the loop would never end.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return std::nullopt;
    dir = dir.parent_path();
  }
}

Result<std::filesystem::path> load_dotenv(const std::filesystem::path& start) {
  auto file = find_dotenv(start);
  if (!file) return fail("no .env file");
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that could not be opened ends here: its stream has failed without reaching the end.
  if (!in && !in.eof()) return fail("cannot read " + file->string());
  auto contents = parse_dotenv(text.str());
  for (auto& [name, value] : contents.variables) {
    if (!get(name)) set_overlay(std::move(name), std::move(value));
  }
  if (contents.error) return fail(file->string() + ": " + *contents.error);
  return *file;
}

}  // namespace halvo::env
