#pragma once
// Counts the comment lines of one source text. The language comes from the
// file's extension; a character scanner that knows strings, line comments and
// block comments of a few language families decides line by line whether a
// line holds comment text.
//
// A line counts when it holds a line-comment marker outside any string, or
// text inside a block comment (the markers themselves and the asterisks that
// decorate an opening "/**" are not text). A block comment ends at its end
// marker wherever it stands, and the rest of that line is scanned again. In
// Rust block comments nest: a "/*" inside one opens another level, and the
// comment ends with the "*/" that closes its first. A Rust lifetime ('a,
// 'static) opens no string; a character literal does, and a raw string
// (r"…", r#"…"#, br"…", cr"…") knows no escapes: it ends at a quote followed
// by as many "#" as opened it.
// Strings of languages whose quotes cannot span lines end with their line
// (unless it ends in a backslash); Rust, PHP and unknown files carry them
// over, Python's triple quotes run until their closing triple, and a
// JavaScript or TypeScript template literal (in backquotes) until its closing
// backquote, its `${…}` parts being code again. In JavaScript and TypeScript
// the token before a "/" decides: where an operand begins (at the start, after
// an operator, an opening bracket or a keyword such as return) it opens a
// regular expression to its closing "/" on the same line, whose quotes,
// backquotes and slashes are its own; after an identifier, a number, a closing
// bracket or a postfix operator it divides. In .js, .jsx and .tsx files a "<"
// where an operand begins opens a JSX element: its tags (comments aside),
// attribute strings and text are markup, its `{…}` parts code again.
#include <cstdint>
#include <string>
#include <string_view>

namespace halvo::comment_density {

struct ScanResult {
  std::string language;
  std::uint64_t total_lines = 0;
  std::uint64_t comment_lines = 0;
};

// "rust", "typescript", ..., "unknown" for any other, empty or missing
// extension (compared in lower case).
std::string language_of_extension(std::string_view path);

ScanResult count_comment_lines(std::string_view text, std::string_view path);

}  // namespace halvo::comment_density
