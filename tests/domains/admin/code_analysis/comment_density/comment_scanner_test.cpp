// The comment line scanner: a table of texts per language with the lines
// that count.
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/comment_density/services/comment_scanner.h"

namespace halvo::comment_density {
namespace {

// Checks a comment line counter that reads source text by language, and the lookup that gets the
// language from a path's extension. The first test runs a table of short texts and compares total
// and comment lines with fixed numbers. The second feeds one Rust module to the counter in growing
// prefixes, so a wrong count points at the line that caused it. The third covers the extension
// lookup alone. Texts are passed in memory, so the paths need not exist on disk.
struct Case {
  const char* name;
  // Stands for the language: the same text appears below under different extensions with different
  // counts.
  const char* path;
  const char* text;
  // Expected total, blank lines included. A line break at the very end opens no further line, so
  // "// a\n" is 1 and the empty text is 0.
  std::uint64_t lines;
  // Expected comment lines. Code and comment on one line count once. Inside a block, blank lines
  // and lines holding just the opening or closing marker add nothing, so the six-line JSDoc text
  // gives 2.
  std::uint64_t comments;
};

const Case kCases[] = {
    {"empty text", "a.rs", "", 0, 0},
    {"final line break adds no line", "a.rs", "// a\n", 1, 1},
    {"code then line comment", "a.rs", "let a = 1; // note\nlet b = 2;\n", 2, 1},
    {"marker inside a string", "a.rs", "let s = \"// not a comment\";\n", 1, 0},
    {"doc comment", "a.rs", "/// Docs\nfn a() {}\n", 2, 1},
    {"one-line block comment closes", "a.rs", "/* one */\nlet a = 1;\nlet b = 2;\n", 3, 1},
    {"code after a closed block is scanned", "a.rs", "/* a */ let x = 1; // b\nlet y = 2;\n", 2, 1},
    {"block opened behind code", "a.ts", "let x = 1; /* note */\nlet y;\n", 2, 1},
    {"JSDoc layout", "a.ts", "/**\n * Adds.\n * @param a\n */\nfunction add(a) {}\nconst b = 1;\n", 6, 2},
    {"block end at line start", "a.ts", "/*\ntext\n*/\nconst b = 1;\n", 4, 1},
    {"text on the closing line", "a.ts", "/*\n * a\n * b */ const x = 1;\nconst y = 2;\n", 4, 2},
    {"blank lines in a block", "a.ts", "/*\n\n   \nx\n*/\n", 5, 1},
    {"decoration only", "a.ts", "/*****/\nconst a = 1;\n", 2, 0},
    {"empty block", "a.ts", "/**/ const a = 1;\n", 1, 0},
    {"rust lifetime opens no string", "a.rs", "fn f<'a>(x: &'a str) -> &'a str {\n    // keep\n    x\n}\n", 4, 1},
    {"rust static lifetime and label", "a.rs", "let s: &'static str = \"\";\n'outer: loop { break 'outer; } // x\n", 2, 1},
    {"rust char literals", "a.rs", "let q = '\"'; // a\nlet c = '/'; let e = '\\''; // b\nlet u = 'é'; // c\n", 3, 3},
    {"rust string over two lines", "a.rs", "let s = \"one\n// still the string\";\n// after\n", 3, 1},
    // Block comments nest in Rust only: the same text, counted as each language reads it.
    {"rust nested block comment", "a.rs", "/* a /* b */\nlet x = 1;\n*/\nlet y = 2;\n", 4, 2},
    {"typescript blocks do not nest", "a.ts", "/* a /* b */\nlet x = 1;\n*/\nlet y = 2;\n", 4, 1},
    {"css blocks do not nest", "a.css", "/* a /* b */\na {}\n*/\nb {}\n", 4, 1},
    {"rust nesting three deep", "a.rs", "/*\n/* /* x */ y */\nz\n*/ let a = 1; // c\nlet b = 2;\n", 5, 3},
    {"rust raw string ending in a backslash", "a.rs", "let a = r\"\\\"; // c\nlet b = 1;\n", 2, 1},
    {"rust raw string over lines", "a.rs", "let s = r#\"one \"\n// in\n\"#; // c\n// after\n", 4, 2},
    {"rust raw identifier opens no string", "a.rs", "let r#type = \"\"; // c\n", 1, 1},
    {"escaped backslash before a quote", "a.ts", "const s = \"a\\\\\"; // c\n", 1, 1},
    {"js string ends with its line", "a.js", "const a = \"unclosed\n// counted\n", 2, 1},
    {"js continued string", "a.js", "const a = \"one \\\n// two\";\n", 2, 0},
    {"jsx apostrophe in text", "a.tsx", "<p>Don't</p>\n// counted\n", 2, 1},
    {"template literal holds markers", "a.js", "const u = `http://x`;\nconst g = `**/*.js`;\nlet b = 1; /* c */\n", 3, 1},
    {"template literal over lines", "a.ts", "const t = `\n// in\n/* in */\n`; // after\n", 4, 1},
    {"escaped backquote", "a.tsx", "const t = `a\\`// in`; // c\n", 1, 1},
    {"quotes inside a template", "a.js", "const t = `it's \"\n// in`;\n// after\n", 3, 1},
    {"code in a template's substitution", "a.js",
     "m = `a ${\n  /** @type {X} */ (v)[0] + `${ {b: 1}.b }`\n  // g\n} // no\n`;\n", 5, 2},
    {"a backquote in C opens no string", "a.c", "x = `// y`;\n", 1, 1},
    {"a backquote in a regular expression", "a.js", "if (/^[([/`+-]/u.test(v)) {}\n// c\n", 2, 1},
    {"slashes in a regular expression", "a.ts", "ok = !/^\\.{0,2}\\//.test(r);\nx = y / 2; // d\n", 2, 1},
    {"a regular expression after a keyword", "a.js", "return /'/.test(s); // e\n", 1, 1},
    {"division across a line", "a.js", "x = a\n  / b / c; // f\n", 2, 1},
    // Division or a regular expression, by the token before the "/"; the counts are a real
    // parser's.
    {"division after a postfix increment", "a.js", "y = i++ / 2; /*\n a\n b\n*/\n", 4, 2},
    {"division after a postfix decrement", "a.js", "x = n-- / 2; // c\n", 1, 1},
    {"division after a non-null assertion", "a.ts", "const x = y! / 2; // c\n", 1, 1},
    {"a regular expression after a keyword on the line before", "a.js",
     "function f(s) {\n  return\n  /'/.test(s); // e\n}\n", 4, 1},
    {"a type assertion divides as code", "a.ts", "const n = <number>x / 2; // c\n", 1, 1},
    {"type parameters of an arrow", "a.tsx", "const f = <T,>(x: T) => x; // c\n", 1, 1},
    // JSX: tags, attributes and an element's text are markup.
    {"jsx closing tag", "a.jsx", "const a = <p>x</p>; // c\n", 1, 1},
    {"jsx comment among elements", "a.tsx", "<div><b>x</b>{/* note */}</div>\n", 1, 1},
    {"jsx text holds no comment", "a.jsx",
     "const a = (\n  <p>\n    see http://x and /* this */\n  </p>\n); // c\n", 5, 1},
    {"jsx apostrophe before a comment", "a.jsx", "const a = <p>Don't</p>; // c\n", 1, 1},
    {"jsx attribute strings", "a.jsx", "const l = <a href=\"http://x\" title='it\"s'>y</a>; // c\n", 1, 1},
    {"comments inside a jsx tag", "a.jsx", "const d = <div // c\n  id=\"x\" /* d */>\n</div>;\n", 3, 2},
    {"jsx inside code inside jsx", "a.jsx",
     "const u = <ul>{items.map((i) => <li key={i}>{i / 2}</li>)}</ul>; // c\n", 1, 1},
    {"jsx fragment over lines", "a.tsx", "const f = <>\n  <b>x</b>\n</>; // c\n", 3, 1},
    {"jsx self-closing element", "a.jsx", "const x = <br />; // c\n", 1, 1},
    {"jsx in a template's substitution", "a.js", "const t = `${<b>x</b>}`; // c\n", 1, 1},
    {"css block comment", "a.css", "/* header */\na { color: red; }\n", 2, 1},
    {"python hash", "a.py", "# a\nx = 1  # b\ns = \"# no\"\n", 3, 2},
    {"python docstring is no comment", "a.py", "\"\"\"Doc.\n\nIt's fine.\n\"\"\"\n# after\n", 5, 1},
    {"python single-quoted docstring", "a.py", "'''It's\n'''\n# after\n", 3, 1},
    {"c preprocessor counts, block does not", "a.c", "#include <a.h>\n/* no */\nint a; // yes\n", 3, 2},
    {"general family has no block comments", "a.java", "/**\n * doc\n */\nclass A {}\n", 4, 0},
    {"go line comments", "a.go", "// Package a\npackage a\n", 2, 1},
    {"html comment, text on the opening line", "a.html", "<!-- a\nb\n-->\n<p>x</p>\n", 4, 2},
    {"html one-line comment", "a.html", "<!-- a --> <p>x</p>\n<p>y</p>\n", 2, 1},
    {"html indented end marker", "a.html", "<!--\n  text\n  -->\n<p>x</p>\n", 4, 1},
    {"json never", "a.json", "{\"a\": \"// x\"}\n// y\n", 2, 0},
    {"yaml never", "a.yml", "# a\nb: 1\n", 2, 0},
    {"toml never", "a.toml", "# a\n", 1, 0},
    {"markdown never", "a.markdown", "<!-- a -->\n", 1, 0},
    {"crlf lines", "a.rs", "// a\r\nlet b;\r\n", 2, 1},
    {"upper-case extension", "A.RS", "// a\n", 1, 1},
    {"unknown counts hash and slashes", "a.sh", "# a\necho hi // b\n", 2, 2},
};

// Both checks are non-fatal and print the row's name, so one run reports all rows that fail
// instead of stopping at the first.
TEST(CommentScanner, CountsCommentLinesPerLanguage) {
  for (const auto& c : kCases) {
    auto r = count_comment_lines(c.text, c.path);
    EXPECT_EQ(r.total_lines, c.lines) << c.name;
    EXPECT_EQ(r.comment_lines, c.comments) << c.name;
  }
}

// A Rust module documented as real crates do: a block comment holding an
// example with a comment of its own, then raw strings that end in a
// backslash. Each line's mark is worked out by hand; the prefix of the text
// up to a line counts exactly the marked lines before and on it, so a line
// counted wrongly shows itself.
TEST(CommentScanner, RustNestedCommentsAndRawStringsLineByLine) {
  const std::pair<const char*, bool> lines[] = {
      {"//! Crate docs.", true},
      {"/*", false},
      {" * An example:", true},
      {" *", true},
      {" * ```", true},
      {" * /* nested */", true},
      {" * let x = 1;", true},
      {" * ```", true},
      {" */", false},
      {"fn main() {", false},
      {"    let a = r\"\\\"; // after a raw string", true},
      {"    let b = r#\"a \\\"#; // after a hashed raw string", true},
      {"    let c = br\"C:\\\"; /* a block */", true},
      {"    let d = \"\\\\\"; // an escaped backslash", true},
      {"    let r#type = 1; // a raw identifier", true},
      {"    let e = r##\"a \"# b\"##; // hashes inside", true},
      {"    let f = 'x'; let g: &'static str = r\"'\"; // quotes in a raw string", true},
      {"}", false},
  };
  std::string text;
  std::uint64_t expected = 0, line_number = 0;
  for (const auto& [line, counts] : lines) {
    // The text is extended, not replaced, because a line's meaning depends on what is still open
    // from the lines before it.
    text += line;
    text += "\n";
    expected += counts ? 1 : 0;
    ++line_number;
    auto r = count_comment_lines(text, "src/lib.rs");
    // Fatal, unlike the next check: once the line totals disagree, the later comparisons would no
    // longer be about the same lines.
    ASSERT_EQ(r.total_lines, line_number);
    EXPECT_EQ(r.comment_lines, expected) << "line " << line_number << ": " << line;
  }
  // Checks the table itself, not the scanner: a flag changed by accident shows up here. Adding or
  // removing a marked line means changing this number too.
  EXPECT_EQ(expected, 14u);
}

// The extension is matched without regard to case and belongs to the last path component, so
// "dir.rs/x" has none. A leading dot alone makes no extension, which leaves ".rs" unknown, and so
// does a dot with nothing behind it. A byte that is not valid UTF-8 must also end in "unknown".
TEST(CommentScanner, LanguageByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.rs", "rust"},       {"src/x/A.TSX", "typescript"}, {"a.jsx", "javascript"}, {"a.cc", "cpp"},
      {"a.cs", "csharp"},     {"a.xml", "html"},             {"a.md", "markdown"},    {"a.yaml", "yaml"},
      {"a.h", "unknown"},     {"a.", "unknown"},             {".rs", "unknown"},      {"Makefile", "unknown"},
      {"dir.rs/x", "unknown"}, {"a.\xff", "unknown"},
  };
  for (const auto& [path, language] : cases) EXPECT_EQ(language_of_extension(path), language) << path;
}

}  // namespace
}  // namespace halvo::comment_density
