// Case tables for the compiler-warning parsers, mostly with forms that current
// compilers no longer print (bracketed lint heads, upper-case heads, "is never called").
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

#include <gtest/gtest.h>

#include <regex>

namespace cq = halvo::code_quality;
using halvo::json::Value;
using Strings = std::vector<std::string>;

namespace {

// Offers the first line of `block` with the whole block as context.
std::optional<cq::CodeIssue> head(const cq::WarningParser& p, const std::string& block) {
  // With no newline, find gives npos and substr takes the whole block, so a block of one line
  // works too. The line is a temporary that dies with this statement and the context is a view of
  // `block`, so the issue handed back must not point into the temporary.
  return p.parse(block.substr(0, block.find('\n')), std::string_view(block));
}

// Follows one block through to a complete issue: the head gives the name, the arrow line the
// place, and the quoted source line the code.
TEST(UnusedImportParser, PlainHeadWithLocationAndSourceLine) {
  const std::string block =
      "warning: unused import: `std::io::Read`\n"
      " --> src\\main.rs:3:5\n"
      "  |\n"
      "3 | use std::io::Read;\n"
      "  |     ^^^^^^^^^^^^^\n"
      "  = note: `#[warn(unused_imports)]` on by default";
  auto issue = head(cq::UnusedImportParser(), block);
  // Stops the test when nothing was parsed, because the lines below dereference the optional.
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Unused import: std::io::Read");
  EXPECT_EQ(issue->suggestions, Strings{"Remove the unused import: std::io::Read"});
  EXPECT_EQ(issue->file, "main.rs");
  EXPECT_EQ(issue->line_number, 3u);
  EXPECT_EQ(issue->line, 3u);
  EXPECT_EQ(issue->column, 5u);
  // The gutter "3 | " is taken off here. Several parsers further down keep it, so the expected
  // code differs in form from one parser to the next.
  EXPECT_EQ(issue->actual_code, "use std::io::Read;");
  // Both fields carry the lint's name although this head has no bracketed lint.
  EXPECT_EQ(issue->code, "unused_imports");
  EXPECT_EQ(issue->rule, "unused_imports");
  EXPECT_EQ(issue->full_text, block);
  // The whole location, as the other parsers keep it.
  EXPECT_EQ(issue->full_path, "src\\main.rs");
  // The path was written with a backslash and still splits into a directory. full_path keeps the
  // backslash, while the location shows a forward slash.
  EXPECT_EQ(issue->directory, "src");
  EXPECT_EQ(issue->file_extension, "rs");
  EXPECT_EQ(issue->location, "src/main.rs:3:5");
  // Joined with "or", so one of the three being present is enough to fail.
  EXPECT_FALSE(issue->raw_line || issue->fix || issue->metadata);
  // The id differs from run to run, so its shape is checked: a version 4 UUID in lower case, with
  // a 4 opening the third group and 8, 9, a or b opening the fourth.
  EXPECT_TRUE(std::regex_match(issue->id.str(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

TEST(UnusedImportParser, HeadForms) {
  struct Case {
    const char* line;
    const char* message;
    const char* suggestion;
  };
  // The number of names found decides the wording, not the word in the head: "unused imports:
  // `Read`" holds one name and is reported as "Unused import". Commas and "and" between names
  // become ", ", and a braced group inside one pair of backticks stays a single name.
  const Case cases[] = {
      {"warning: unused imports: `Read` and `Write`", "Unused imports: Read, Write",
       "Remove the unused imports: Read, Write"},
      {"warning: unused imports: `Read`, `Write`, and `Seek`", "Unused imports: Read, Write, Seek",
       "Remove the unused imports: Read, Write, Seek"},
      {"warning: unused imports: `Read`", "Unused import: Read", "Remove the unused import: Read"},
      {"warning: unused import: `std::io::{Read, Write}`", "Unused import: std::io::{Read, Write}",
       "Remove the unused import: std::io::{Read, Write}"},
      {"warning[unused_imports]: unused import `a::b`", "Unused import: a::b", "Remove the unused import: a::b"},
      {"warning: unused `use a::c`", "Unused import: a::c", "Remove the unused import: a::c"},
      {"WARNING   unused import: `x`", "Unused import: x", "Remove the unused import: x"},
      {"WARNING: unused import: `x`", "Unused import: x", "Remove the unused import: x"},
      {"warning[unused_imports]: unused imports: `p` and `q`", "Unused imports: p, q",
       "Remove the unused imports: p, q"},
  };
  const cq::UnusedImportParser p;
  for (const auto& c : cases) {
    // Without a context the line is all the parser has to work from.
    auto issue = p.parse(c.line, std::nullopt);
    ASSERT_TRUE(issue) << c.line;
    EXPECT_EQ(issue->message, c.message) << c.line;
    EXPECT_EQ(issue->suggestions, Strings{c.suggestion}) << c.line;
    // No context: no location, the line itself as code.
    EXPECT_EQ(issue->file, "unknown");
    // The file gets a placeholder word, but the numbers and the full text stay absent. Code that
    // asks whether a place was found has to look at the line number, not at the file.
    EXPECT_FALSE(issue->line_number || issue->column || issue->full_text);
    EXPECT_EQ(issue->actual_code, c.line);
  }
  // A note that names the lint is not a head. Accepting it would make a second issue out of one
  // warning's block.
  EXPECT_FALSE(p.parse("  = note: `#[warn(unused_imports)]` on by default", std::nullopt));
}

TEST(UnusedImportParser, SecondPassFindsKeywordLineHoldingTheNumber) {
  const std::string block =
      "warning: unused import: `a`\n --> src/x.rs:3:5\n   |\n13 | use a;   \n";
  auto issue = head(cq::UnusedImportParser(), block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "use a;");
}

TEST(UnusedStructFieldsParser, NamesMessageAndMetadata) {
  struct Case {
    const char* line;
    const char* message;
    // Either a plain string or a list, so readers of the metadata must handle both.
    Value field_names;
  };
  // A sole name in backticks is stored as a string, and several names as a list. In the last row
  // the text is a list by its form but has one backticked name, which gives a list of one.
  // Unquoted names are not split: "left and right" stays one string. The message says "fields" for
  // two names or more, and "are" stays as it is for one.
  const Case cases[] = {
      {"warning: fields `a` and `b` are never read", "Struct fields are never read: a, b", Value{"a", "b"}},
      {"warning[dead_code]: fields `a` and `b` are never read", "Struct fields are never read: a, b",
       Value{"a", "b"}},
      {"warning: fields `a`, `b`, and `c` are never read", "Struct fields are never read: a, b, c",
       Value{"a", "b", "c"}},
      {"warning: field `solo` is never read", "Struct field are never read: solo", Value("solo")},
      {"warning: fields `solo` are never read", "Struct field are never read: solo", Value("solo")},
      {"WARNING: fields left and right are never read", "Struct field are never read: left and right",
       Value("left and right")},
      {"warning: fields `a` and b are never read", "Struct field are never read: a", Value{"a"}},
  };
  const cq::UnusedStructFieldsParser p;
  for (const auto& c : cases) {
    auto issue = p.parse(c.line, std::nullopt);
    ASSERT_TRUE(issue) << c.line;
    EXPECT_EQ(issue->message, c.message) << c.line;
    EXPECT_EQ((*issue->metadata)["field_names"], c.field_names) << c.line;
  }
}

TEST(UnusedStructFieldsParser, HintsSortedThenFieldSuggestion) {
  const std::string block =
      "warning: field `b` is never read\n"
      " --> src/s.rs:3:5\n"
      "  |\n"
      "2 | struct S {\n"
      "  |        - field in this struct\n"
      "3 |     b: i32,\n"
      "  = note: `S` has a derived impl for the trait `Debug`, but this is intentionally ignored during dead code analysis\n"
      "  = note: `#[warn(dead_code)]` on by default\n"
      "  = note: `#[warn(dead_code)]` on by default";
  auto issue = head(cq::UnusedStructFieldsParser(), block);
  ASSERT_TRUE(issue);
  // The note about the derived impl gives the Debug hint, and the repeated lint note counts once.
  // The hints are sorted first and the suggestion naming the field is added afterwards: in sorted
  // order "field(s)" would come before "fields", since "(" sorts before "s".
  EXPECT_EQ(issue->suggestions,
            (Strings{"Consider removing unused fields or add #[allow(dead_code)] attribute",
                     "Fields are used in Debug trait but ignored during dead code analysis",
                     "Consider removing unused field(s): b"}));
  EXPECT_EQ(issue->actual_code, "2 | struct S {");
  EXPECT_EQ(issue->raw_line, "3");
  EXPECT_EQ(issue->location, "src/s.rs:3:5");
  EXPECT_EQ(issue->directory, "src");
  EXPECT_EQ(issue->file_extension, "rs");
  EXPECT_EQ(issue->full_path, "src/s.rs");
  // Left absent even though a context was given, unlike in an unused import's issue, which keeps
  // the block.
  EXPECT_FALSE(issue->full_text);
}

TEST(DeprecatedFunctionParser, ReasonNameAndSuggestions) {
  const std::string block =
      "warning: use of deprecated function `older`: Renamed to `newer`\n"
      "  --> src/main.rs:30:17\n"
      "   |\n"
      "30 |     let total = older();\n"
      "   |                 ^^^^^\n"
      "   = help: see the docs";
  auto issue = head(cq::DeprecatedFunctionParser(), block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Use of deprecated function");
  // Compared as written text, which also pins the key names and their alphabetical order. The name
  // comes from the first backticks and the reason from what follows the colon after them.
  EXPECT_EQ(halvo::json::write(*issue->metadata),
            R"({"deprecation_reason":"Renamed to `newer`","function_name":"older"})");
  // The help line gives the general advice and the rename in the head gives the second. The result
  // does not follow the block, where the head comes first.
  EXPECT_EQ(issue->suggestions,
            (Strings{"Update to the new API", "Use 'newer' instead of the deprecated function"}));
  EXPECT_EQ(issue->actual_code, "warning: use of deprecated function `older`: Renamed to `newer`");

  // A method header names neither text: the quoted line 30 is the code line.
  const std::string method =
      "warning: use of deprecated method `S::m`: gone\n  --> src/main.rs:30:17\n   |\n30 |     s.m();\n";
  issue = head(cq::DeprecatedFunctionParser(), method);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "30 |     s.m();");
  EXPECT_EQ((*issue->metadata)["function_name"], "S::m");
  // The reason "gone" holds no rename and the block has no help line, so nothing is suggested.
  EXPECT_TRUE(issue->suggestions.empty());

  issue = cq::DeprecatedFunctionParser().parse("WARNING  `old_api` is deprecated", std::nullopt);
  ASSERT_TRUE(issue);
  // The head ends after "deprecated", so a fixed reason takes the place of the missing one.
  EXPECT_EQ((*issue->metadata)["deprecation_reason"], "Function is deprecated");
  EXPECT_EQ(issue->actual_code, "unknown");
  // "Renamed to" without a backticked name adds nothing and is not tried for "help:".
  issue = cq::DeprecatedFunctionParser().parse("warning: `x` is deprecated: help: Renamed to y", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_TRUE(issue->suggestions.empty());
}

TEST(AmbiguousGlobImportsParser, NamesDefaultsAndHints) {
  const cq::AmbiguousGlobImportsParser p;
  auto issue = p.parse("warning[ambiguous_glob_imports]: ambiguous name", std::nullopt);
  ASSERT_TRUE(issue);
  // The head has no name in backticks, so a fixed word is used in the message and again as the
  // code. It is singular, unlike the lint's own name.
  EXPECT_EQ(issue->message, "Ambiguous glob import: ambiguous_glob_import");
  EXPECT_EQ(issue->suggestions, Strings{"Consider adding explicit imports to disambiguate"});
  EXPECT_EQ(issue->actual_code, "ambiguous_glob_import");

  const std::string block =
      "warning: `id` is ambiguous\n"
      "  --> src/glob.rs:24:5\n"
      "   |\n"
      "24 |     id();\n"
      "   = help: consider adding an explicit import of `id` to disambiguate\n"
      "   = help: consider adding an explicit import of something else";
  issue = head(p, block);
  ASSERT_TRUE(issue);
  EXPECT_EQ((*issue->metadata)["ambiguous_name"], "id");
  // The two help lines are told apart by the backticked name: with one, the suggestion quotes it;
  // without one, the general wording is used.
  EXPECT_EQ(issue->suggestions,
            (Strings{"Add explicit import of 'id' to disambiguate", "Add explicit import to disambiguate"}));
  // No glob re-export in the block: the quoted line 24, which holds a call.
  EXPECT_EQ(issue->actual_code, "24 |     id();");
  // Here a note naming the lint is accepted as a match, where UnusedImportParser refuses the
  // similar note. The two parsers cannot be swapped on the assumption that both want a head.
  EXPECT_TRUE(p.parse("   = note: `#[warn(ambiguous_glob_imports)]` on by default", std::nullopt));
}

TEST(DeadMemberParsers, NamesFromTheHeader) {
  struct Case {
    // Points at a parser declared in the test body, which has to outlive the table.
    const cq::WarningParser* parser;
    const char* line;
    const char* message;
    const char* key;
    // A string for one name and a list for more, as with struct fields.
    Value names;
  };
  const cq::UnusedAssociatedItemsParser items;
  const cq::UnusedMethodsParser methods;
  const cq::UnusedAssociatedFunctionsParser functions;
  // The count of names picks "Method" or "Methods", so "methods `open`" is reported in the
  // singular. A head without a noun, such as "`bare` is never used", belongs to the associated
  // items parser. Upper-case heads are accepted with the names left as written, and a name given
  // twice is kept twice, since the list mirrors the head.
  const Case cases[] = {
      {&methods, "warning: method `parse` is never used", "Method are never used: parse", "method_names",
       Value("parse")},
      {&methods, "warning: methods `open` are never used", "Method are never used: open", "method_names",
       Value("open")},
      {&methods, "warning: methods `open` and `close` are never used", "Methods are never used: open, close",
       "method_names", Value{"open", "close"}},
      {&methods, "warning: methods `a`, `b`, and `c` are never used", "Methods are never used: a, b, c",
       "method_names", Value{"a", "b", "c"}},
      {&items, "warning: associated items `a`, `b`, `c`, `d`, and `e` are never used",
       "Associated items are never used: a, b, c, d, e", "item_names", Value{"a", "b", "c", "d", "e"}},
      {&items, "warning: `bare` is never used", "Associated item are never used: bare", "item_names",
       Value("bare")},
      {&functions, "warning: associated functions `new`, `with_capacity`, and `clear` are never used",
       "Associated functions are never used: new, with_capacity, clear", "function_names",
       Value{"new", "with_capacity", "clear"}},
      {&functions, "WARNING[dead_code]: ASSOCIATED FUNCTIONS `x` and `y` ARE NEVER USED",
       "Associated functions are never used: x, y", "function_names", Value{"x", "y"}},
      {&functions, "warning: associated function `new` is never used", "Associated function are never used: new",
       "function_names", Value("new")},
      {&methods, "warning: methods `d` and `d` are never used", "Methods are never used: d, d", "method_names",
       Value{"d", "d"}},
  };
  for (const auto& c : cases) {
    auto issue = c.parser->parse(c.line, std::nullopt);
    ASSERT_TRUE(issue) << c.line;
    EXPECT_EQ(issue->message, c.message) << c.line;
    EXPECT_EQ((*issue->metadata)[c.key], c.names) << c.line;
    // Without a context both fields read "unknown"; these parsers do not fall back on the head
    // line.
    EXPECT_EQ(issue->actual_code, "unknown");
    EXPECT_EQ(issue->raw_line, "unknown");
  }
  // The three wordings are close, so the refusals are pinned as well: an associated function must
  // not be reported as an item or as a method.
  EXPECT_FALSE(items.parse("warning: associated function `new` is never used", std::nullopt));
  EXPECT_FALSE(methods.parse("warning: associated function `new` is never used", std::nullopt));
}

TEST(DeadMemberParsers, HintsThenNameSuggestion) {
  const std::string block =
      "warning: method `parse` is never used\n"
      "  --> src/dead.rs:59:8\n"
      "   |\n"
      "58 | impl Service {\n"
      "59 |     fn parse(&self) {}\n"
      "   = note: `#[warn(dead_code)]` on by default\n"
      "   = note: `#[warn(dead_code)]` on by default\n"
      "   = help: prefix with underscore";
  auto issue = head(cq::UnusedMethodsParser(), block);
  ASSERT_TRUE(issue);
  // The repeated lint note gives one hint. The suggestion with the name is added after the others:
  // sorted among them, "Consider removing unused" would stand before "Prefix".
  EXPECT_EQ(issue->suggestions,
            (Strings{"Consider removing the unused methods or add #[allow(dead_code)] attribute",
                     "Prefix the method name with underscore to suppress the warning",
                     "Consider removing unused method(s): parse"}));
  // The quoted line is the one numbered 59, as in the location, not the impl line above it.
  EXPECT_EQ(issue->actual_code, "59 |     fn parse(&self) {}");
}

// This head gives no names, so they are read from the quoted source instead.
TEST(MultipleUnusedParsers, NamesFromQuotedPublicFunctions) {
  const std::string block =
      "warning: multiple methods are never used\n"
      "  --> src/w.rs:10:12\n"
      "   |\n"
      " 9 | impl W {\n"
      "10 |     pub fn alpha(&self) {}\n"
      "11 |     fn hidden(&self) {}\n"
      "12 |     pub fn beta(&self) {}\n"
      "13 |     pub fn gamma(\n"
      "14 |     pub fn delta(&self) {}\n"
      "   = help: remove this method\n"
      "   = help: remove this method\n"
      "   = note: `#[warn(dead_code)]` on by default";
  auto issue = head(cq::MultipleUnusedMethodsParser(), block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Multiple methods are never used");
  // `hidden` is left out because it is not public. `gamma` counts although its parameter list is
  // still open at the end of the line, as the name ends at the parenthesis. The names become one
  // string, with ", and" before the last, rather than the list that the parsers for named members
  // store.
  EXPECT_EQ(halvo::json::write(*issue->metadata), R"({"method_names":"alpha, beta, gamma, and delta"})");
  EXPECT_EQ(issue->actual_code, "10 |     pub fn alpha(&self) {}");
  EXPECT_EQ(issue->suggestions, (Strings{"Consider removing the unused methods or add #[allow(dead_code)] attribute",
                                         "Remove the unused method"}));

  // Two names are joined by "and" without a comma. With no public function the result is the word
  // "unknown", not an empty text.
  EXPECT_EQ(cq::collect_pub_fn_names("pub fn a(\npub fn b("), "a and b");
  EXPECT_EQ(cq::collect_pub_fn_names("fn a("), "unknown");
  auto items = cq::MultipleUnusedAssociatedItemsParser().parse("warning[dead_code]: multiple associated items are never used", std::nullopt);
  ASSERT_TRUE(items);
  EXPECT_EQ((*items->metadata)["item_names"], "unknown");
  // The methods parser also takes a head that speaks of functions.
  EXPECT_TRUE(cq::MultipleUnusedMethodsParser().parse("warning: multiple functions are never used", std::nullopt));
}

TEST(DeadItemParsers, EnumVariantFlagAndFixedMessages) {
  const cq::UnusedEnumParser e;
  auto issue = e.parse("warning: enum `Mode` is never used", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->issue_type, "unused_enum");
  EXPECT_EQ(issue->message, "Enum 'Mode' is never used");
  // Looks at the last suggestion, the one with the name, whatever hints stand before it.
  EXPECT_EQ(issue->suggestions.back(), "Consider removing unused enum: Mode");
  EXPECT_EQ(halvo::json::write(*issue->metadata), R"({"enum_name":"Mode","is_variant":false})");

  issue = e.parse("warning: variant `Idle` is never constructed", std::nullopt);
  ASSERT_TRUE(issue);
  // A variant gets a type of its own while its category stays that of the enum, so grouping by
  // category keeps the two together.
  EXPECT_EQ(issue->issue_type, "unused_enum_variant");
  EXPECT_EQ(issue->category, "unused_enum");
  EXPECT_EQ(issue->message, "Enum variant 'Idle' is never constructed");
  EXPECT_EQ(issue->suggestions, Strings{"Consider removing unused variant: Idle"});

  issue = e.parse("WARNING: VARIANT `X` IS NEVER CONSTRUCTED", std::nullopt);
  ASSERT_TRUE(issue);
  // The head matches in upper case, but the test for a variant does not ignore case, so the type
  // is that of an enum.
  EXPECT_EQ(issue->issue_type, "unused_enum");
  // A head with several variants is refused; this parser reads one name.
  EXPECT_FALSE(e.parse("warning: variants `A` and `B` are never constructed", std::nullopt));

  issue = cq::UnusedTraitParser().parse("warning: trait `Shape` is never used", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Trait is never used");
  // With no context the head line stands in as the code.
  EXPECT_EQ(issue->actual_code, "warning: trait `Shape` is never used");
  issue = cq::UnusedTypeAliasParser().parse("warning[dead_code]: type alias `A` is never used", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ((*issue->metadata)["type_alias_name"], "A");

  const std::string block =
      "warning: struct `Unit` is never constructed\n --> a.rs:1:8\n  = note: `#[warn(dead_code)]` on by default\n"
      "  = help: remove this struct";
  issue = head(cq::UnusedStructParser(), block);
  ASSERT_TRUE(issue);
  // One suggestion comes from the lint note and one from the help line, so a block with neither
  // would give neither.
  EXPECT_EQ(issue->suggestions,
            (Strings{"Consider removing the struct if not needed", "Remove the unused struct definition"}));
}

TEST(FunctionParsers, NeverUsedAndNeverCalled) {
  // In this form the name follows the colon. UnusedFunctionParser takes it but refuses "is never
  // called" below, which FunctionNeverUsedParser reads.
  auto issue = cq::UnusedFunctionParser().parse("warning[dead_code]: function is never used: `retry_later`", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Unused function: retry_later");
  EXPECT_EQ(issue->suggestions, Strings{"Remove the unused function: retry_later or mark as #[allow(dead_code)]"});
  EXPECT_FALSE(cq::UnusedFunctionParser().parse("warning: function `f` is never called", std::nullopt));

  const std::string block =
      "warning: function `retry_later` is never called\n"
      "  --> src/a.rs:12:4\n"
      "112 | fn other() |\n"
      "   = note: `#[warn(dead_code)]` on by default\n"
      "   = help: prefix with underscore";
  issue = head(cq::FunctionNeverUsedParser(), block);
  ASSERT_TRUE(issue);
  // The message says "used" although the head said "called": the wording is fixed for the kind,
  // and the name is the part taken from the head.
  EXPECT_EQ(issue->message, "Function `retry_later` is never used");
  EXPECT_EQ(issue->actual_code, "fn other() |");  // second pass: "fn", "12" and a bar
  EXPECT_EQ(issue->suggestions,
            (Strings{"Consider removing the unused function or add #[allow(dead_code)] attribute",
                     "Prefix the function name with underscore to suppress the warning"}));

  issue = cq::ConstantNeverUsedParser().parse("warning[dead_code]: constant `MAX` is never called", std::nullopt);
  ASSERT_TRUE(issue);
  // Constants follow the same rule: "never called" in the head, "never used" in the message.
  EXPECT_EQ(issue->message, "Constant `MAX` is never used");
}

TEST(VariableParsers, VariablesAssignmentsAndMut) {
  auto issue = cq::UnusedVariableParser().parse("warning: unused variable `count`", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Unused variable: count");
  EXPECT_EQ(issue->suggestions, Strings{"Remove the unused variable: count or prefix with underscore (_count)"});
  issue = cq::UnusedVariableParser().parse("WARNING unused parameter: `ctx`", std::nullopt);
  ASSERT_TRUE(issue);
  // The word "parameter" is carried over from the head, so the message is not fixed to "variable".
  EXPECT_EQ(issue->message, "Unused parameter: ctx");
  issue = cq::UnusedVariableParser().parse("warning: unused `let total`", std::nullopt);
  ASSERT_TRUE(issue);
  // The backticks hold `let total`; the keyword is dropped and the name kept.
  EXPECT_EQ((*issue->metadata)["variable_name"], "total");

  const std::string block =
      "warning: value assigned to `x` is never read\n"
      " --> src/l.rs:5:5\n"
      "4 |     let mut x = 1;\n"
      "  = help: maybe it is overwritten before being read?\n"
      "  = help: maybe it is overwritten before being read?\n"
      "  = note: consider using `_x` instead\n"
      "  = note: consider using `_y\n"
      "  = note: `#[warn(unused_assignments)]` on by default";
  issue = head(cq::UnusedAssignmentParser(), block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "4 |     let mut x = 1;");
  // The help line that appears twice is counted once, and the list is in alphabetical order. The
  // backtick before `_y` is never closed, so no suggestion carries that name.
  EXPECT_EQ(issue->suggestions,
            (Strings{"Check if the variable is overwritten before being read",
                     "Consider prefixing with underscore to suppress the warning",
                     "Consider removing the assignment if not needed", "Use '_x' instead to suppress the warning"}));

  issue = cq::UnnecessaryMutParser().parse("  warning: variable does not need to be mutable", std::nullopt);
  ASSERT_TRUE(issue);
  // This head names no variable, so the metadata says "unknown" instead of leaving the key out.
  EXPECT_EQ((*issue->metadata)["variable_name"], "unknown");
  // The code keeps the head's leading blanks; the raw line below is trimmed.
  EXPECT_EQ(issue->actual_code, "  warning: variable does not need to be mutable");
  EXPECT_EQ(issue->raw_line, "warning: variable does not need to be mutable");
}

TEST(SnakeCase, ConversionTable) {
  // An upper-case letter becomes an underscore and its lower case, and underscores at the front
  // are then removed. "XMLParser" goes through "_x_m_l_parser" to "x_m_l_parser", and "My_Var"
  // keeps its own underscore beside the new one. A digit starts no word, so "Row2Col" breaks
  // before "C" only. Letters outside ASCII are lowered too, and U+0130 becomes two code points, so
  // the result can be longer than the letters suggest.
  const std::pair<const char*, const char*> cases[] = {
      {"myVar", "my_var"}, {"XMLParser", "x_m_l_parser"}, {"Row2Col", "row2_col"}, {"__Foo", "foo"},
      {"My_Var", "my__var"}, {"ÉCOLE", "é_c_o_l_e"},   {"already_snake", "already_snake"},
      {"\u0130x", "i\u0307x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cq::to_snake_case(in), out) << in;
}

TEST(SnakeCase, HelpLineWinsOverConversion) {
  const std::string block =
      "warning: variable `myVar` should have a snake case name\n"
      " --> src/locals.rs:8:9\n"
      "  |\n"
      "8 |     let myVar = 4;\n"
      "  |         ^^^^^ help: convert the identifier to snake case: `my_var_x`";
  auto issue = head(cq::SnakeCaseParser(), block);
  ASSERT_TRUE(issue);
  // Converting `myVar` would give `my_var`. The help line says `my_var_x`, which shows that the
  // compiler's own proposal was used.
  EXPECT_EQ(issue->suggestions, Strings{"Convert to snake case: `my_var_x`"});
  // The gutter is removed here, as it is for unused imports.
  EXPECT_EQ(issue->actual_code, "let myVar = 4;");
  EXPECT_EQ(issue->message, "Variable `myVar` should have a snake case name");

  issue = cq::SnakeCaseParser().parse("warning: `XMLParser` should have a snake case name", std::nullopt);
  ASSERT_TRUE(issue);
  // With no help line to read, the name is converted by to_snake_case.
  EXPECT_EQ(issue->suggestions, Strings{"Convert to snake case: `x_m_l_parser`"});
  // The context is present but empty, which is not the same as passing none: the place then reads
  // "unknown location", the code "unknown", and nothing is suggested.
  issue = cq::SnakeCaseParser().parse("warning: `A` should have a snake case name", std::string_view(""));
  ASSERT_TRUE(issue);
  EXPECT_TRUE(issue->suggestions.empty());
  EXPECT_EQ(issue->location, "unknown location");
  EXPECT_EQ(issue->actual_code, "unknown");
}

TEST(PatternParsers, UnreachableAndOverlapping) {
  auto issue = cq::UnreachablePatternParser().parse("warning: unreachable code", std::nullopt);
  ASSERT_TRUE(issue);
  // Unreachable code is accepted under this kind too, and the message speaks of a pattern either
  // way.
  EXPECT_EQ(issue->message, "Unreachable pattern detected");
  // The metadata is present as an empty object, which differs from being absent.
  EXPECT_EQ(issue->metadata, Value::object());
  // The head's first word is matched by case: "Warning" with one capital is refused.
  EXPECT_FALSE(cq::UnreachablePatternParser().parse("Warning: unreachable pattern", std::nullopt));

  const std::string block =
      "warning: multiple patterns overlap on their endpoints\n"
      "  --> src/l.rs:13:9\n"
      "12 |         0..=5 => a(),\n"
      "   |         ----- this range overlaps on `5_u8`...\n"
      "   |         ----- this range overlaps on `5_u8`...\n"
      "   = note: you likely meant to write mutually exclusive ranges";
  issue = head(cq::OverlappingRangeParser(), block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "12 |         0..=5 => a(),");
  // The two identical range lines give one suggestion and the note gives the other.
  EXPECT_EQ(issue->suggestions,
            (Strings{"Fix the overlapping range endpoints", "Write mutually exclusive ranges to avoid overlap"}));
}

TEST(ParensAndCfg, ConstructsHelpLinesAndDefaults) {
  auto issue = cq::UnnecessaryParensParser().parse("warning: unnecessary parentheses around `while` condition", std::nullopt);
  ASSERT_TRUE(issue);
  // The construct is the word in backticks, kept so that `if`, `while` and the like can be told
  // apart.
  EXPECT_EQ((*issue->metadata)["condition_type"], "while");
  // With the lint in brackets this head is refused, though other parsers here accept that form.
  EXPECT_FALSE(cq::UnnecessaryParensParser().parse("warning[unused_parens]: unnecessary parentheses around `while` condition", std::nullopt));
  const std::string parens =
      "warning: unnecessary parentheses around `if` condition\n"
      "20 |     if (n > 3) {\n"
      "   ~~~ if ~~~\n"
      "help: remove these parentheses\n"
      "  = note: `#[warn(unused_parens)]` on by default";
  issue = head(cq::UnnecessaryParensParser(), parens);
  ASSERT_TRUE(issue);
  EXPECT_EQ((*issue->metadata)["condition_type"], "if");
  EXPECT_EQ(issue->actual_code, "20 |     if (n > 3) {");
  // The second suggestion carries the text found between the tildes; the third comes from the help
  // line.
  EXPECT_EQ(issue->suggestions, (Strings{"Consider removing unnecessary parentheses", "Remove parentheses: if",
                                         "Remove the unnecessary parentheses"}));

  const std::string cfg =
      "warning: unexpected `cfg` condition value: `turbo`\n"
      "   |           ^^^^^^^^^^^^^^^^^ help: remove the condition\n"
      "   = help: consider adding `turbo` as a feature in `Cargo.toml`\n"
      "help: plain\n"
      "   = help: consider adding `turbo` as a feature in `Cargo.toml`";
  issue = head(cq::UnexpectedCfgParser(), cfg);
  ASSERT_TRUE(issue);
  // Unlike the parsers that drop repeats, this one keeps both copies, in block order. The "= help:
  // " prefix is cut off, while a line that starts with "help:" is kept whole. The help at the end
  // of the caret line is not taken.
  EXPECT_EQ(issue->suggestions, (Strings{"consider adding `turbo` as a feature in `Cargo.toml`", "help: plain",
                                         "consider adding `turbo` as a feature in `Cargo.toml`"}));
  issue = cq::UnexpectedCfgParser().parse("WARNING unexpected cfg condition value: `a b`", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Unexpected `cfg` condition value: `a b`");
  // With no context two default suggestions are built from the value, which may hold a blank.
  EXPECT_EQ(issue->suggestions, (Strings{"Remove the condition: `a b`", "Add `a b` as a feature in `Cargo.toml`"}));
}

TEST(BorrowAndStaticParsers, QuotedLineByNumber) {
  const std::string borrow =
      "warning: this expression creates a reference which is immediately dereferenced by the compiler\n"
      "  --> src/main.rs:37:28\n"
      "   |\n"
      "37 |     println!(\"{}\", measure(&&text));\n"
      "   |                            ^^^^^^ help: change this to: `&text`\n"
      "   |                            ^^^^^^ help: change this to: `&text`";
  auto issue = head(cq::NeedlessBorrowParser(), borrow);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Needless borrow - reference immediately dereferenced");
  // Found by the number 37 from the arrow line and kept with its gutter.
  EXPECT_EQ(issue->actual_code, "37 |     println!(\"{}\", measure(&&text));");
  // The help after the carets appears twice and is reported once, without its backticks.
  EXPECT_EQ(issue->suggestions, Strings{"Change to: &text"});
  EXPECT_EQ(issue->metadata, Value::object());

  issue = cq::NeedlessBorrowParser().parse("WARNING unnecessary use of `to_string` reference", std::nullopt);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Unnecessary use of `to_string`");
  // A fixed word is used without a context; the head does not stand in for the code here.
  EXPECT_EQ(issue->actual_code, "needless_borrow_code");
  EXPECT_EQ(issue->suggestions, Strings{"Remove unnecessary to_string() call"});
  issue = cq::NeedlessBorrowParser().parse("warning: this expression creates a reference", std::nullopt);
  ASSERT_TRUE(issue);
  // The head breaks off before it says which case it is, so the suggestion covers both.
  EXPECT_EQ(issue->suggestions, Strings{"Remove unnecessary borrow or to_string call"});

  const std::string stat =
      "warning: creating a shared reference to mutable static\n"
      "  --> src/main.rs:31:35\n"
      "   |\n"
      "31 |     let shared = unsafe { foo(&x, &COUNTER) };\n"
      "   = note: shared references to mutable statics are dangerous; it's undefined behavior if the static is mutated\n"
      "   = note: it's undefined behavior if the static is mutated\n"
      "   = note: `#[warn(static_mut_refs)]` on by default\n"
      "help: use `&raw const` instead to create a raw pointer";
  issue = head(cq::MutableStaticRefParser(), stat);
  ASSERT_TRUE(issue);
  // Columns count from the start of the source text, after the gutter and its blank: `&x` begins
  // at 31 and `&COUNTER` at 35, the column in the arrow line. Taking the first borrow would give
  // `x`.
  EXPECT_EQ((*issue->metadata)["static_name"], "COUNTER");  // the borrow the column points at
  EXPECT_EQ(issue->actual_code, "31 |     let shared = unsafe { foo(&x, &COUNTER) };");
  EXPECT_EQ(issue->raw_line, "warning: creating a shared reference to mutable static");
  // The undefined behaviour note comes in two wordings and no suggestion is repeated. The list is
  // in alphabetical order.
  EXPECT_EQ(issue->suggestions,
            (Strings{"Avoid creating shared references to mutable statics to prevent undefined behavior",
                     "Consider using atomic types or thread-safe alternatives instead of mutable statics",
                     "Shared references to mutable statics are dangerous and can cause undefined behavior",
                     "Use raw const access instead of shared references for mutable statics"}));
  issue = cq::MutableStaticRefParser().parse("  warning: mutable static reference", std::nullopt);
  ASSERT_TRUE(issue);
  // Without a context there is no borrow to look at, so the name is "unknown" and the head, blanks
  // included, is the code.
  EXPECT_EQ((*issue->metadata)["static_name"], "unknown");
  EXPECT_EQ(issue->actual_code, "  warning: mutable static reference");
}

// Two borrows on one line, as cargo prints them for a line indented with a tab (shown as
// four blanks, counted as one character in the column) and for one with non-ASCII text
// before the borrows; the carets mark the static. Without the caret line the column
// decides, counted in characters.
TEST(MutableStaticRefParser, NameOfTheMarkedBorrow) {
  struct Case {
    std::string location;
    std::string excerpt;
    std::string carets;  // empty: no caret line
    std::string name;
  };
  // As shown, `&FIRST` begins at column 28 and `&SECOND` at 36. With the tab counted as one
  // character they are at 25 and 33, the columns in the locations. The excerpt alone cannot reveal
  // the difference of three, so the caret line has to decide.
  const std::string tabbed = "5 |     let (a, b) = unsafe { (&FIRST, &SECOND) };";
  // Counted in characters, `&FIRST` begins at 29 and `&SECOND` at 37. The two non-ASCII letters
  // take five bytes, so everything after them lies three bytes further on: read as a byte
  // position, 37 would fall on the last letter of `FIRST` and give the wrong name.
  const std::string accented = "7 |     let t = unsafe { (\"é€\", &FIRST, &SECOND) };";
  const std::vector<Case> cases = {
      {"src/main.rs:5:25", tabbed, "  |                            ^^^^^^ shared reference to mutable static", "FIRST"},
      {"src/main.rs:5:33", tabbed, "  |                                    ^^^^^^^ shared reference to mutable static",
       "SECOND"},
      {"src/main.rs:7:29", accented, "  |                             ^^^^^^ shared reference to mutable static", "FIRST"},
      {"src/main.rs:7:37", accented, "  |                                     ^^^^^^^ shared reference to mutable static",
       "SECOND"},
      {"src/main.rs:7:37", accented, "", "SECOND"},
      {"src/main.rs:7:29", accented, "", "FIRST"},
  };
  for (const auto& c : cases) {
    // The caret line is left out together with its newline when empty, so that no blank line
    // appears in the block.
    std::string block = "warning: creating a shared reference to mutable static\n --> " + c.location + "\n  |\n" +
                        c.excerpt + "\n" + (c.carets.empty() ? "" : c.carets + "\n") +
                        "  = note: `#[warn(static_mut_refs)]` on by default";
    auto issue = head(cq::MutableStaticRefParser(), block);
    ASSERT_TRUE(issue) << block;
    // The whole block is printed on failure, since several rows share an excerpt and differ in
    // column or carets.
    EXPECT_EQ((*issue->metadata)["static_name"], c.name) << block;
  }
}

TEST(StaticAndMacroParsers, CodeLinesAndHints) {
  const std::string stat =
      "warning: static `GREETING` is never used\n"
      "  --> src/dead.rs:42:8\n"
      "42 | static GREETING: &str = \"hello\";\n"
      "   = note: `#[warn(dead_code)]` on by default\n"
      "   = help: remove this static\n"
      "   = help: remove this static";
  auto issue = head(cq::UnusedStaticParser(), stat);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "Static is never used");
  // Chosen by line number 42 and kept with its gutter.
  EXPECT_EQ(issue->actual_code, "42 | static GREETING: &str = \"hello\";");
  // One suggestion for the lint note and one for the two identical help lines.
  EXPECT_EQ(issue->suggestions, (Strings{"Consider removing the unused static or add #[allow(dead_code)] attribute",
                                         "Remove the unused static"}));

  // The macro's definition line is found by the warning's line number, whatever its name.
  const std::string mac =
      "warning: unused macro definition: `trace_it`\n"
      "  --> src/dead.rs:52:14\n"
      "51 | // macro_rules! other\n"
      "52 | macro_rules! trace_it {\n";
  issue = head(cq::UnusedMacroParser(), mac);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "52 | macro_rules! trace_it {");
  EXPECT_EQ(issue->raw_line, "warning: unused macro definition: `trace_it`");
  EXPECT_EQ((*issue->metadata)["macro_name"], "trace_it");
  issue = cq::UnusedMacroParser().parse("  WARNING macro `m` is never used", std::nullopt);
  ASSERT_TRUE(issue);
  // Without a context the head is the code, with its leading blanks.
  EXPECT_EQ(issue->actual_code, "  WARNING macro `m` is never used");
}

TEST(CargoSummaryParser, CountsAndBuildTimes) {
  const cq::CargoSummaryParser p;
  EXPECT_EQ(p.auto_fixable_count("warning: `app` (bin \"app\") generated 1 warning (run `cargo fix --bin \"app\"` to apply 1 suggestion)"), 1u);
  // The count is that of the suggestions at the end, 7, not the 38 warnings before it.
  EXPECT_EQ(p.auto_fixable_count("warning: `app` (lib) generated 38 warnings (run `cargo clippy --fix --lib -p app -- ` to apply 7 suggestions)"), 7u);
  EXPECT_EQ(p.auto_fixable_count("warning: generated 3 warnings (run `cargo fix` to apply 2 suggestions)"), 2u);
  // A summary that offers no fix gives no value, which keeps it apart from a count of zero.
  EXPECT_EQ(p.auto_fixable_count("warning: `app` (lib) generated 3 warnings"), std::nullopt);
  // 4294967296 does not fit in 32 bits. It gives no value rather than wrapping round to 0.
  EXPECT_EQ(p.auto_fixable_count("warning: generated 3 warnings (run `cargo fix` to apply 4294967296 suggestions)"), std::nullopt);
  EXPECT_EQ(p.extract_build_duration("    Finished `dev` profile [unoptimized + debuginfo] target(s) in 12.34s"), 12.34);
  EXPECT_EQ(p.extract_build_duration("Finished in 12s"), 12.0);
  // Digits after the point are optional, so "3." reads as 3.
  EXPECT_EQ(p.extract_build_duration("Finished in 3.s"), 3.0);
  // A time with minutes is refused as a whole; reading just its last part would report 2 seconds
  // for 62.
  EXPECT_EQ(p.extract_build_duration("Finished in 1m 02s"), std::nullopt);
  // The word must begin with a capital, as cargo prints it.
  EXPECT_EQ(p.extract_build_duration("finished in 2s"), std::nullopt);
  // The counts are read through the calls above. parse makes no issue of this line, so a summary
  // with a fix count does not turn into a warning of its own.
  EXPECT_FALSE(p.parse("warning: generated 3 warnings (run `cargo fix` to apply 2 suggestions)", std::nullopt));
}

}  // namespace
