// The frame shared by the type-checker parsers, worked out on the unused-variables
// parser, and the universal parser that takes every error line left over.
#include <gtest/gtest.h>

#include <regex>

#include "typescript_cases.h"

namespace cq = halvo::code_quality;
using cq::test::metadata_text;
using cq::test::offer_head;
using cq::test::Strings;

namespace {

const Strings kUnusedVariableHelp = {
    "Remove unused variables/functions to clean up the code",
    "Check if the variable/function is actually needed",
    "Consider using underscore prefix for intentionally unused parameters",
    "Review if the variable/function can be removed or refactored",
};

TEST(TypeScriptUnusedVariablesParser, TypeCheckerLineWithItsBlock) {
  const std::string block =
      "src/app/main.ts(12,7): error TS6133: 'count' is declared but its value is never read.\n"
      "  more context";
  const cq::TypeScriptUnusedVariablesParser p;
  EXPECT_EQ(p.name(), "typescript_unused_variables");
  auto issue = offer_head(p, block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->issue_type, "typescript_unused_variables");
  EXPECT_EQ(issue->category, "typescript_unused_variables");
  EXPECT_EQ(issue->code, "TS6133");  // the code on the line
  // The message is the printed line as it stands, location and code included. The universal parser
  // tested further down cuts both off, so the two kinds of message must not be mixed up.
  EXPECT_EQ(issue->message, block.substr(0, block.find('\n')));
  EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Warning);
  EXPECT_EQ(issue->suggestions, kUnusedVariableHelp);
  EXPECT_EQ(issue->full_text, block);
  // The type checker's "(line,col)" position is read.
  EXPECT_EQ(issue->file, "main.ts");
  EXPECT_EQ(issue->line_number, 12u);
  EXPECT_EQ(issue->line, 12u);
  EXPECT_EQ(issue->column, 7u);
  EXPECT_EQ(issue->full_path, "src/app/main.ts");
  EXPECT_EQ(issue->directory, "src/app");
  EXPECT_EQ(issue->file_extension, "ts");
  EXPECT_EQ(issue->location, "src/app/main.ts:12:7");
  EXPECT_FALSE(issue->actual_code || issue->rule || issue->raw_line || issue->metadata || issue->fix);
  // regex_match has to cover the whole id. The fixed 4 that opens the third group and the 8, 9, a
  // or b that opens the fourth are the version and variant marks of a random (version 4) UUID.
  EXPECT_TRUE(
      std::regex_match(issue->id.str(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  // Same arguments, same issue but for the id.
  auto again = offer_head(p, block);
  ASSERT_TRUE(again);
  // The id differs from call to call, so it is copied over before the comparison. Comparing the
  // JSON texts then covers the remaining written fields at once.
  EXPECT_NE(again->id, issue->id);
  again->id = issue->id;
  EXPECT_EQ(halvo::json::to_text(*again), halvo::json::to_text(*issue));
}

TEST(TypeScriptUnusedVariablesParser, PhrasesCodesAndLocations) {
  struct Case {
    const char* line;
    bool taken;
    const char* code;
  };
  // A line is taken for its phrase with a quoted, non-empty name before it. The fourth row prints
  // TS6133 yet is refused because value has no quotes, so a code alone does not open the gate, and
  // '' fails for its empty name. The second row shows TS6192 standing in as the code when the line
  // prints none.
  const Case cases[] = {
      {"src/a.ts(4,11): error TS6196: 'UnusedShape' is declared but never used.", true, "TS6196"},
      {"'x' is declared but its value is never read.", true, "TS6192"},  // no code on the line
      {"x is declared but its value is never read.", false, ""},
      {"src/a.ts(1,1): error TS6133: value is declared but never used", false, ""},
      {"'' is declared but never used", false, ""},
  };
  const cq::TypeScriptUnusedVariablesParser p;
  for (const auto& c : cases) {
    auto issue = p.parse(c.line, std::nullopt);
    ASSERT_EQ(issue.has_value(), c.taken) << c.line;
    if (!issue) continue;
    EXPECT_EQ(issue->code, c.code) << c.line;
    EXPECT_EQ(issue->message, c.line);
    EXPECT_FALSE(issue->full_text);
  }

  // Without a location anywhere every location field is absent.
  auto bare = p.parse("'x' is declared but its value is never read.", std::nullopt);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->file || bare->line_number || bare->line || bare->column || bare->full_path || bare->directory ||
               bare->file_extension);
  // The location is a text even when nothing was found: this fixed phrase stands where the other
  // location fields are empty.
  EXPECT_EQ(bare->location, "unknown location");

  // The first line of the block holding a location gives it to every line's issue.
  const std::string block = "'x' is declared but its value is never read.\n  at lib/util.ts:8:3\n  --> other.ts:1:1";
  // The offered line has no position, so the block is searched: its second line gives lib/util.ts,
  // 8 and 3, and the arrow line after it has no effect. The "path:line:col" form is thus read as
  // well as "(line,col)".
  auto issue = p.parse("'x' is declared but its value is never read.", std::string_view(block));
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->file, "util.ts");
  EXPECT_EQ(issue->full_path, "lib/util.ts");
  EXPECT_EQ(issue->line_number, 8u);
  EXPECT_EQ(issue->column, 3u);
  EXPECT_EQ(issue->message, "'x' is declared but its value is never read.");
}

// Pins the JSON down to key names, key order and the spelling of the severity. Fields without a
// value are written as null and not left out, so a consumer finds the same keys in an issue with
// no location and no block.
TEST(TypeScriptIssueJson, AllKeysWithNulls) {
  auto issue = cq::TypeScriptUnusedVariablesParser().parse("'x' is declared but never used", std::nullopt);
  ASSERT_TRUE(issue);
  issue->id = "00000000-0000-4000-8000-000000000000";
  EXPECT_EQ(halvo::json::to_text(*issue),
            R"({"id":"00000000-0000-4000-8000-000000000000","issueType":"typescript_unused_variables",)"
            R"("category":"typescript_unused_variables","code":"TS6192","message":"'x' is declared but never used",)"
            R"("file":null,"lineNumber":null,"line":null,"column":null,"severity":"Warning","actualCode":null,)"
            R"("suggestions":["Remove unused variables/functions to clean up the code",)"
            R"("Check if the variable/function is actually needed",)"
            R"("Consider using underscore prefix for intentionally unused parameters",)"
            R"("Review if the variable/function can be removed or refactored"],"fullText":null,"rule":null,)"
            R"("fix":null,"fullPath":null,"directory":null,"fileExtension":null,"location":"unknown location",)"
            R"("rawLine":null,"metadata":null})");
}

// typescript_message takes what follows the first printed code and its colon; without a code it
// takes what follows the last colon, and without a colon the given fallback. Parsers that look for
// names read them from this text, so where it is cut decides which names they find.
TEST(TypeScriptFrame, MessageAfterTheCode) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Colons before the code (a drive letter) or after it (an object type, a URL, a second code) do
  // not move the cut. An empty rest stays empty and does not become FALLBACK. The word warning is
  // accepted here too, though the universal parser refuses such lines.
  const Case cases[] = {
      {"src/a.ts(1,2): error TS2322: Type '{ a: string; }' is not assignable to type 'B'.",
       "Type '{ a: string; }' is not assignable to type 'B'."},
      {"C:\\web\\a.ts(1,2): error TS2307: Cannot find module 'http://x.test:8080/m'.",
       "Cannot find module 'http://x.test:8080/m'."},
      {"a.ts(1,2): warning TS6133: 'x' is declared", "'x' is declared"},
      {"error TS5023: Unknown compiler option 'x:y'.", "Unknown compiler option 'x:y'."},
      {"a.ts(1,2): error TS1: first: error TS2: second", "first: error TS2: second"},
      {"a.ts(1,2): error TS2322:", ""},
      {"  Type 'A' is not assignable to type 'B': the rest", "the rest"},  // no code: after the last colon
      {"no colon at all", "FALLBACK"},
  };
  for (const auto& c : cases) EXPECT_EQ(cq::typescript_message(c.text, "FALLBACK"), c.message) << c.text;
  EXPECT_EQ(cq::typescript_code_of("a.ts(1,2): error TS2322: x", "TS1"), "TS2322");
  EXPECT_EQ(cq::typescript_code_of("Type 'A' is not assignable to type 'B'.", "TS1"), "TS1");
  EXPECT_EQ(cq::typescript_code_of("mention of error TS2322: inside", "TS1"), "TS1");
}

TEST(TypeScriptFrame, SourceLineAndHelpLines) {
  const std::string block =
      "a.ts(12,3): error TS2304: x\n"
      "11 | before\n"
      "   12 |   const y = x;  \n"
      "  = help: declare x first\n"
      "  help: ^^^^ not this\n"
      "  = help:   \n"
      "note help:also this";
  // The row is found by the number before its bar, and the code after the bar is trimmed on both
  // sides. The lookup gives no value when the number is not in the block, or when the block or the
  // number is missing.
  EXPECT_EQ(cq::typescript_source_line(std::string_view(block), 12u), "const y = x;");
  EXPECT_EQ(cq::typescript_source_line(std::string_view(block), 13u), std::nullopt);
  EXPECT_EQ(cq::typescript_source_line(std::nullopt, 12u), std::nullopt);
  EXPECT_EQ(cq::typescript_source_line(std::string_view(block), std::nullopt), std::nullopt);
  // Pass 2: "N |" anywhere in a line, the first "|" cut; "112 |" holds "12 |".
  const std::string loose = "x 112 |a| b\nimport 12 | from here";
  // Pass 1 finds no row that starts with 12, so the first line holding "12 |" is used. In "x 112
  // |a| b" that is the tail of 112; the text after the first bar is "a| b", with the later bar
  // kept.
  EXPECT_EQ(cq::typescript_source_line(std::string_view(loose), 12u), "a| b");
  // With a word list, pass 2 skips lines that hold none of the words. The word may stand before
  // the bar, as import does here, and the result is still just the text after the bar. With
  // "export" neither line qualifies.
  EXPECT_EQ(cq::typescript_source_line(std::string_view(loose), 12u, {"import", "require"}), "from here");
  EXPECT_EQ(cq::typescript_source_line(std::string_view(loose), 12u, {"export"}), std::nullopt);

  // Two of the four help lines survive. The one with carets and the one with nothing after the
  // colon are dropped, and "note help:also this" is kept as a whole line, marker included.
  EXPECT_EQ(cq::help_lines(std::string_view(block)), (Strings{"declare x first", "note help:also this"}));
  EXPECT_TRUE(cq::help_lines(std::nullopt).empty());
}

// --- the universal parser -----------------------------------------------------

const Strings kGeneral = {"Review the TypeScript error documentation", "Check the type definitions and usage",
                          "Verify the code syntax and structure"};
// Advice chosen by code. This choice is separate from the category: 2322 and 2739 share a category
// but not a list, and codes without a list of their own get kGeneral.
const Strings k2322 = {"Check type compatibility between source and target",
                       "Use type assertion if you're certain about the type", "Verify the expected type definition"};
const Strings k2339 = {"Check if the property name is spelled correctly",
                       "Verify that the property exists on the object type",
                       "Consider using optional chaining (?.) if the property might be undefined"};
const Strings k2739 = {"Add all required properties to the object", "Make properties optional with '?' if appropriate",
                       "Check the interface definition for required properties"};
const Strings kAny = {"Add explicit type annotations to avoid implicit any",
                      "Use proper TypeScript types instead of any",
                      "Consider using union types or generics where appropriate"};
const Strings k2724 = {"Check if the member name is spelled correctly",
                       "Verify that the member is actually exported from the module",
                       "Check if you need to use a different import syntax"};
const Strings k2698 = {"Ensure the value being spread is an object type (not primitive)",
                       "Check if you need to wrap the value in an object before spreading",
                       "Verify that the type is an interface, type alias, or object literal"};

TEST(TypeScriptUniversalParser, CategoriesAndSuggestionsByCode) {
  struct Case {
    const char* digits;
    const char* category;
    const Strings* suggestions;
  };
  // Codes without an entry, such as 2451 or 18047, fall to typescript_type_errors with general
  // advice. That is also the category of 2322, so for 02322, 232 and 232200 it is the kGeneral
  // list that proves they were not matched as 2322, by value or by prefix.
  const Case cases[] = {
      {"2322", "typescript_type_errors", &k2322},
      {"2739", "typescript_type_errors", &k2739},
      {"2339", "typescript_property_access", &k2339},
      {"2551", "typescript_property_access", &kGeneral},
      {"7006", "typescript_implicit_any", &kAny},
      {"7031", "typescript_implicit_any", &kAny},
      {"7053", "typescript_implicit_any", &kAny},
      {"2306", "typescript_module_errors", &kGeneral},
      {"2307", "typescript_module_errors", &kGeneral},
      {"2724", "typescript_module_errors", &k2724},
      {"2308", "typescript_export_conflict", &kGeneral},
      {"2304", "typescript_name_resolution_errors", &kGeneral},
      {"2552", "typescript_name_resolution_errors", &kGeneral},
      {"2365", "typescript_comparison_errors", &kGeneral},
      {"2366", "typescript_comparison_errors", &kGeneral},
      {"2367", "typescript_comparison_errors", &kGeneral},
      {"2350", "typescript_conversion_errors", &kGeneral},
      {"2351", "typescript_conversion_errors", &kGeneral},
      {"2352", "typescript_conversion_errors", &kGeneral},
      {"6198", "typescript_unused_destructuring_errors", &kGeneral},
      {"6199", "typescript_unused_destructuring_errors", &kGeneral},
      {"2783", "typescript_duplicate_property_errors", &kGeneral},
      {"1361", "typescript_import_type_errors", &kGeneral},
      {"2698", "typescript_spread_type_errors", &k2698},
      {"2561", "typescript_object_property", &kGeneral},
      {"18004", "typescript_shorthand_property_errors", &kGeneral},
      {"18046", "typescript_unknown_type_errors", &kGeneral},
      {"18048", "typescript_possibly_undefined_errors", &kGeneral},
      {"18047", "typescript_type_errors", &kGeneral},
      {"2451", "typescript_type_errors", &kGeneral},
      {"02322", "typescript_type_errors", &kGeneral},  // digits compared as text
      {"232", "typescript_type_errors", &kGeneral},
      {"232200", "typescript_type_errors", &kGeneral},
  };
  const cq::TypeScriptUniversalParser p;
  EXPECT_EQ(p.name(), "typescript_universal");
  for (const auto& c : cases) {
    const std::string line = std::string("src/x.ts(3,4): error TS") + c.digits + ": Something went wrong.";
    auto issue = p.parse(line, std::nullopt);
    ASSERT_TRUE(issue) << line;
    EXPECT_EQ(issue->category, c.category) << line;
    EXPECT_EQ(issue->suggestions, *c.suggestions) << line;
    EXPECT_EQ(issue->code, std::string("TS") + c.digits);
    EXPECT_EQ(issue->rule, issue->code);
    EXPECT_EQ(issue->issue_type, "typescript_universal");
    EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Warning);
    EXPECT_EQ(issue->message, "Something went wrong.");
    EXPECT_EQ(issue->raw_line, line);
    EXPECT_EQ(issue->location, "src/x.ts:3:4");
    EXPECT_FALSE(issue->full_text || issue->actual_code);
  }
}

TEST(TypeScriptUniversalParser, GateMessageAndBlock) {
  const cq::TypeScriptUniversalParser p;
  // The first three lines miss one part of the gate (the word error, the colon after the code, the
  // digits) and the last misses the whole pattern. A refusal here leaves a line without an issue,
  // since no parser follows this one in the registry.
  for (const char* line :
       {"src/x.ts(1,1): warning TS2322: nope", "src/x.ts(1,1): error TS2322 no colon", "error TS: x", "plain text"}) {
    EXPECT_FALSE(p.parse(line, std::nullopt)) << line;
  }

  // Two codes: the first one; the message runs from after it, colons included.
  auto two = p.parse("a.ts(1,1): error TS2339: see error TS2322: here", std::nullopt);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->code, "TS2339");
  EXPECT_EQ(two->message, "see error TS2322: here");
  EXPECT_EQ(two->suggestions, k2339);

  auto typed = p.parse("a.ts(1,1): error TS2451: Type '{ a: number; }' is odd.", std::nullopt);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->message, "Type '{ a: number; }' is odd.");
  auto empty = p.parse("a.ts(1,1): error TS2451:", std::nullopt);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->message, "");

  // The 6 in "(6,5)" picks the row "6 |" as actual_code, and the help line is added after the
  // three general texts, four in total.
  const std::string block =
      "src/misc.ts(6,5): error TS2451: Cannot redeclare block-scoped variable 'redeclared'.\n"
      "6 | let redeclared = 2;\n"
      "  = help: rename one of them";
  auto issue = offer_head(p, block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->full_text, block);
  EXPECT_EQ(issue->raw_line, block.substr(0, block.find('\n')));
  EXPECT_EQ(issue->actual_code, "let redeclared = 2;");
  EXPECT_EQ(issue->suggestions, cq::test::concat(kGeneral, {"rename one of them"}));
  EXPECT_EQ(issue->file, "misc.ts");
  EXPECT_EQ(issue->line_number, 6u);
  EXPECT_EQ(metadata_text(*issue), R"({"error_code":"TS2451","issue_type":"typescript_universal"})");
}

}  // namespace
