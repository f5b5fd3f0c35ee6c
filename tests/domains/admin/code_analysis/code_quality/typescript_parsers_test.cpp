// Case tables for the type-checker parsers' markers and patterns: which lines each
// takes, the code, message and names it reads, and the suggestions it builds. Lines
// the current compiler no longer prints are written by hand.
#include <gtest/gtest.h>

#include <map>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "typescript_cases.h"

namespace cq = halvo::code_quality;
using cq::test::concat;
using cq::test::metadata_text;
using cq::test::offer_head;
using cq::test::Strings;

namespace {

// One offered line and what should come of it. The defaults let a row name just the fields it
// cares about, in declaration order as designated initializers require. A refused row sets taken
// to false and needs nothing more; a taken row must give its code, which is compared even when
// left empty.
struct Case {
  std::string text;
  bool taken = true;
  std::string code = {};                        // checked when taken
  std::optional<std::string> message = {};      // checked when given
  std::optional<std::string> metadata = {};     // checked when given ("absent" for none)
  std::optional<std::size_t> suggestions = {};  // how many, checked when given
};

// Offers each case's text alone, without a context.
void run_cases(const cq::WarningParser& p, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto issue = p.parse(c.text, std::nullopt);
    // ASSERT leaves run_cases, not the calling test, so the rows after a wrong outcome are skipped
    // while the checks that follow the call still run.
    ASSERT_EQ(issue.has_value(), c.taken) << p.name() << ": " << c.text;
    if (!issue) continue;
    EXPECT_EQ(issue->code, c.code) << c.text;
    if (c.message) {
      EXPECT_EQ(issue->message, *c.message) << c.text;
    }
    if (c.metadata) {
      EXPECT_EQ(metadata_text(*issue), *c.metadata) << c.text;
    }
    if (c.suggestions) {
      EXPECT_EQ(issue->suggestions.size(), *c.suggestions) << c.text;
    }
    EXPECT_FALSE(issue->full_text || issue->actual_code) << c.text;
  }
}

// --- parsers that read no names ------------------------------------------------

TEST(TypeScriptUnusedImportsParser, MarkersAndBlock) {
  const cq::TypeScriptUnusedImportsParser p;
  EXPECT_EQ(p.name(), "typescript_unused_imports");
  // Three things open this gate: the code TS6192 with whatever text, the sentence on unused
  // imports, and the never-read phrase behind a quoted name. The phrase "is declared but never
  // used" is left to the unused-variables parser, which takes it. Matching is case-sensitive, so
  // "all imports" is refused, and a line without a code gets TS6192.
  run_cases(
      p, {
             {.text = "src/a.ts(2,1): error TS6192: All imports in import declaration are unused.", .code = "TS6192"},
             {.text = "src/a.ts(2,1): error TS6192: whatever it says", .code = "TS6192"},
             {.text = "All imports in import declaration are unused", .code = "TS6192"},
             {.text = "src/a.ts(1,1): error TS6133: 'x' is declared but its value is never read.",
              .code = "TS6133",
              .message = "src/a.ts(1,1): error TS6133: 'x' is declared but its value is never read."},
             {.text = "x is declared but its value is never read.", .taken = false},
             {.text = "src/a.ts(4,11): error TS6196: 'T' is declared but never used.", .taken = false},
             {.text = "all imports in import declaration are unused", .taken = false},
         });
  const std::string block =
      "src/a.ts(1,1): error TS6133: 'x' is declared but its value is never read.\n"
      "  = help: remove the import\n"
      "src/a.ts(2,1): 'y' is declared but its value is never read.";
  auto issue = offer_head(p, block);
  ASSERT_TRUE(issue);
  // Unlike the unused-variables parser, this one uses the whole block as the message when a
  // context is given. Two lines of one block therefore produce issues with the same message, as
  // the second call below shows.
  EXPECT_EQ(issue->message, block);
  EXPECT_EQ(issue->full_text, block);
  EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Error);
  EXPECT_EQ(issue->category, "typescript_unused_imports");
  EXPECT_EQ(issue->suggestions,
            (Strings{"Remove unused imports to clean up the code", "Check if the import is actually needed",
                     "Consider using barrel exports if importing multiple items", "remove the import"}));
  EXPECT_EQ(issue->location, "src/a.ts:1:1");
  auto second = p.parse("src/a.ts(2,1): 'y' is declared but its value is never read.", std::string_view(block));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->message, block);
  EXPECT_EQ(second->code, "TS6192");  // the line prints no code
  EXPECT_FALSE(second->rule || second->raw_line || second->metadata || second->actual_code);
}

TEST(TypeScriptTypeErrorParser, MarkersCodesAndBlock) {
  const cq::TypeScriptTypeErrorParser p;
  EXPECT_EQ(p.name(), "typescript_type_errors");
  // A type error needs both halves, "Type '" and "is not assignable to type '", or one of the two
  // marks for missing properties: the sentence or TS2739. Either half alone is refused, and so is
  // "Argument of type", where the lower-case t and "parameter of" break the halves. When a line
  // names both codes TS2322 wins, even though TS2739 stands first; without a code TS2322 is
  // assumed, also for the missing-properties sentence.
  run_cases(p,
            {
                {.text = "src/a.ts(3,14): error TS2322: Type 'string' is not assignable to type 'number'.",
                 .code = "TS2322",
                 .suggestions = 5},
                {.text = "src/a.ts(4,14): error TS2739: Type '{}' is missing the following properties from type 'P': x",
                 .code = "TS2739"},
                {.text = "src/a.ts(4,14): error TS2739: see above", .code = "TS2739"},
                {.text = "  Type '{}' is missing the following properties from type 'P': x, y", .code = "TS2322"},
                {.text = "    Type 'A' is not assignable to type 'B'.", .code = "TS2322"},
                {.text = "Type 'A' is not assignable to type 'B' (TS2739)", .code = "TS2739"},
                {.text = "Type 'A' is not assignable to type 'B' (TS2739, TS2322)", .code = "TS2322"},
                {.text = "Argument of type 'A' is not assignable to parameter of type 'B'.", .taken = false},
                {.text = "Property 'x' does not exist on type 'B'.", .taken = false},
                {.text = "Type 'A' is fine", .taken = false},
                {.text = "it is not assignable to type 'B'", .taken = false},
                {.text = "type 'A' is not assignable to type 'B'", .taken = false},
            });
  // Three help lines, one of which counts: the caret line and the empty one are dropped, so the
  // five fixed texts grow to six with "change the literal" at the end.
  const std::string block =
      "src/a.ts(7,60): error TS2322: Type 'string' is not assignable to type 'number'.\n"
      "  = help: change the literal\n"
      "  help: ^^^^\n"
      "  = help:   ";
  auto issue = offer_head(p, block);
  ASSERT_TRUE(issue);
  // The issue type is singular while the category and the parser's name are plural. They are
  // separate strings, and readers of the JSON see both.
  EXPECT_EQ(issue->issue_type, "typescript_type_error");
  EXPECT_EQ(issue->category, "typescript_type_errors");
  EXPECT_EQ(issue->message, block);
  EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Error);
  EXPECT_EQ(issue->suggestions.size(), 6u);
  EXPECT_EQ(issue->suggestions.back(), "change the literal");
  EXPECT_FALSE(issue->rule || issue->raw_line || issue->metadata || issue->actual_code);
}

TEST(TypeScriptImplicitAnyParser, MarkersSubjectsAndFirstWord) {
  const cq::TypeScriptImplicitAnyParser p;
  const Strings fixed = {"Add explicit type annotations to avoid implicit any",
                         "Use proper TypeScript types instead of any",
                         "Consider using union types or generics where appropriate",
                         "Enable strict mode in tsconfig.json to catch these errors"};
  // The phrase needs a known subject word in the line: Member is refused, and so is lower-case
  // parameter. In the TS7019 row the one such word is Property in the file name, which is enough.
  // The row "a TS7031 b TS7053" is taken for its codes alone, and the first of the two is used.
  // Without a code TS7006 is assumed, also for a binding element.
  run_cases(
      p,
      {
          {.text = "src/i.ts(1,26): error TS7006: Parameter 'a' implicitly has an 'any' type.",
           .code = "TS7006",
           .suggestions = 4},
          {.text = "src/i.ts(4,24): error TS7031: Binding element 'a' implicitly has an 'any' type.", .code = "TS7031"},
          {.text = "src/i.ts(9,23): error TS7053: Element implicitly has an 'any' type because expression x",
           .code = "TS7053"},
          {.text = "Element implicitly has an 'any' type because expression of type 'string'", .code = "TS7006"},
          {.text = "src/i.ts(2,7): error TS7005: Variable 'v' implicitly has an 'any' type.", .code = "TS7005"},
          {.text = "Binding element 'a' implicitly has an 'any' type.", .code = "TS7006"},
          {.text = "a TS7031 b TS7053", .code = "TS7031"},
          {.text = "src/Property.ts(1,1): error TS7019: Rest parameter 'r' implicitly has an 'any' type.",
           .code = "TS7019"},
          {.text = "Member 'm' implicitly has an 'any' type.", .taken = false},
          {.text = "Parameter 'a' is fine", .taken = false},
          {.text = "parameter 'a' implicitly has an 'any' type.", .taken = false},
      });
  struct Word {
    const char* text;
    Strings extra;
  };
  // Leading blanks are skipped before the first word is read, and it must match as a whole:
  // Variables is not Variable. When the line opens with a location the first word is the path, so
  // the last row gets no extra advice although it names a variable.
  const Word words[] = {
      {"  Variable 'v' implicitly has an 'any' type.",
       {"Declare variables with explicit types", "Use type inference with const assertions when possible"}},
      {"Property 'p' implicitly has an 'any' type.",
       {"Define proper interfaces for object properties", "Use type annotations in object literals"}},
      {"Function 'f' implicitly has an 'any' type.",
       {"Add return type annotations to functions", "Use function overloads for complex function types"}},
      {"Variables implicitly has an 'any' type, Variable", {}},
      {"src/a.ts(1,1): error TS7005: Variable 'v' implicitly has an 'any' type.", {}},
  };
  for (const auto& w : words) {
    auto issue = p.parse(w.text, std::string_view("block"));
    // The context is stored as full_text but changes neither the message nor the advice, in
    // contrast to the type-error parser, which makes the block its message.
    ASSERT_TRUE(issue) << w.text;
    EXPECT_EQ(issue->suggestions, concat(fixed, w.extra)) << w.text;
    EXPECT_EQ(issue->message, w.text);  // the line, also with a context
    EXPECT_EQ(issue->full_text, "block");
    EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Warning);
  }
}

TEST(TypeScriptModuleErrorParser, GatesAndNotAModuleBlock) {
  const cq::TypeScriptModuleErrorParser p;
  // The sentences are matched together with their single quotes and their endings. Double quotes
  // around the path, or a missing "or its corresponding type declarations", lead to a refusal.
  // Such lines are not lost in the registry: the module-resolution parser accepts both forms later
  // on. Without a printed code TS2306 is assumed, also for a missing exported member.
  run_cases(p, {
                   {.text = "src/b.ts(3,1): error TS2308: Module './a' has already exported a member named 'dup'.",
                    .code = "TS2308"},
                   {.text = "src/m.ts(1,25): error TS2307: Cannot find module './missing' or its corresponding type "
                            "declarations.",
                    .code = "TS2307",
                    .message = "src/m.ts(1,25): error TS2307: Cannot find module './missing' or its corresponding type "
                               "declarations.",
                    .metadata = "absent",
                    .suggestions = 4},
                   {.text = "Module '\"./types\"' has no exported member 'Nope'.", .code = "TS2306"},
                   {.text = "src/c.ts(1,10): error TS2440: Import declaration conflicts with local declaration of 'v'.",
                    .code = "TS2440"},
                   {.text = "File '/p/src/script.ts' is not a module.", .code = "TS2306", .suggestions = 4},
                   {.text = "Cannot find module \"./x\" or its corresponding type declarations.", .taken = false},
                   {.text = "Cannot find module './x'.", .taken = false},
                   {.text = "'\"./types\"' has no exported member named 'valu'.", .taken = false},
               });
  // Offered with its block, the not-a-module sentence brings five more texts after the four fixed
  // ones, nine in all, with the additions at indexes 4 to 8. The table row with the same sentence
  // and no context stayed at four, so the extra advice hangs on the block and not on the line.
  const std::string block = "src/m.ts(4,28): error TS2306: File '/p/src/script.ts' is not a module.";
  auto issue = offer_head(p, block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->issue_type, "typescript_module_error");
  EXPECT_EQ(issue->category, "typescript_module_errors");
  EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Warning);
  EXPECT_EQ(issue->suggestions.size(), 9u);
  EXPECT_EQ(issue->suggestions[4], "Add export statements to make the file a module");
  EXPECT_EQ(issue->suggestions[8], "Check for syntax errors that might prevent module compilation");
  EXPECT_FALSE(issue->rule || issue->raw_line);
}

TEST(TypeScriptObjectLiteralParsers, GatePatterns) {
  const cq::TypeScriptObjectPropertyParser object;
  // The names must stand in single quotes and the sentence must start with a capital. Both "but
  // 'nme'" and "and 'z'" are accepted after the known-properties sentence. The double-quoted form
  // is refused here and left to the property-access parser further down the registry. No names are
  // kept, so the metadata is absent, and TS2322 is assumed without a code.
  run_cases(
      object,
      {
          {.text =
               "Object literal may only specify known properties, but 'nme' does not exist in type 'P'. Did you mean "
               "to write 'name'?",
           .code = "TS2322",
           .metadata = "absent",
           .suggestions = 4},
          {.text =
               "src/a.ts(6,43): error TS2353: Object literal may only specify known properties, and 'z' does not exist "
               "in type 'Point'.",
           .code = "TS2353"},
          {.text = "src/a.ts(4,24): error TS2339: Property 'foo' does not exist on type '5'.", .code = "TS2339"},
          {.text = "Property 'y' is missing in type '{ x: number; }' but required in type 'Point'.", .code = "TS2322"},
          {.text = "Property 'y' is optional in type 'P' but required in type 'Q'.", .code = "TS2322"},
          {.text = "src/a.ts(7,7): error TS2540: Cannot assign to 'a' because it is a read-only property.",
           .code = "TS2540"},
          {.text = "Property \"foo\" does not exist on type \"Bar\".", .taken = false},
          {.text = "Property 'secret' is private and only accessible within class 'Vault'.", .taken = false},
          {.text = "property 'foo' does not exist on type 'Bar'.", .taken = false},
      });
  const cq::TypeScriptDuplicatePropertyParser duplicate;
  EXPECT_EQ(duplicate.name(), "typescript_duplicate_property");
  // Four sentences are known, one of which (TS1117) carries no name. The others need the quoted
  // name, so "Duplicate identifier x" is refused. TS2300 stands in for a missing code.
  run_cases(
      duplicate,
      {
          {.text = "src/o.ts(4,3): error TS2300: Duplicate identifier 'x'.", .code = "TS2300", .suggestions = 4},
          {.text = "Duplicate property 'x'.", .code = "TS2300"},
          {.text =
               "src/o.ts(1,30): error TS1117: An object literal cannot have multiple properties with the same name.",
           .code = "TS1117"},
          {.text = "Property 'x' is already defined.", .code = "TS2300"},
          {.text = "duplicate property 'x'", .taken = false},
          {.text = "Duplicate identifier x", .taken = false},
      });
  const cq::TypeScriptShorthandPropertyParser shorthand;
  EXPECT_EQ(shorthand.name(), "typescript_shorthand_property");
  // The sentence may start in the middle of the line: in the TS1136 row "Unexpected token in
  // object literal" comes after other words. The capital letter still counts, since the lower-case
  // form is refused. TS1005 stands in for a missing code.
  run_cases(shorthand,
            {
                {.text = "Shorthand property assignments are only valid in destructuring patterns.", .code = "TS1005"},
                {.text = "Cannot use shorthand property assignment in this context", .code = "TS1005"},
                {.text = "a.ts(1,1): error TS1136: Oops, Unexpected token in object literal here", .code = "TS1136"},
                {.text = "Property shorthand syntax is not allowed here", .code = "TS1005", .suggestions = 4},
                {.text = "unexpected token in object literal", .taken = false},
            });
  // The message is the line, location and code included; the context only adds the location.
  const std::string line =
      "src/a.ts(6,43): error TS2353: Object literal may only specify known properties, and 'z' "
      "does not exist in type 'Point'.";
  auto issue = object.parse(line, std::string_view(line + "\n  more"));
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, line);
  EXPECT_EQ(issue->issue_type, "typescript_object_property");
  EXPECT_EQ(issue->location, "src/a.ts:6:43");
  EXPECT_EQ(issue->full_text, line + "\n  more");
  // The context alone cannot open the gate: it holds a sentence the parser would take, but the
  // offered line does not.
  EXPECT_FALSE(object.parse("nothing here", std::string_view(line)));
}

// --- parsers that read names from the message ------------------------------------

TEST(TypeScriptPropertyAccessParser, MarkersAndPatterns) {
  const cq::TypeScriptPropertyAccessParser p;
  // Builds the expected metadata text with its keys in alphabetical order. A null pointer stands
  // for a name that was not read and comes out as JSON null; the code can be replaced for rows
  // that print another one.
  const auto meta = [](const char* property, const char* type, std::string code = "TS2339") {
    const auto q = cq::test::json_or_null;
    return R"({"error_code":")" + code + R"(","issue_type":"property_access","property_name":)" + q(property) +
           R"(,"type_name":)" + q(type) + "}";
  };
  // The gate looks at the line, but names are read from the message. With "x: " in front, the
  // sentence after the colon becomes the message and the names are found. "Property 'x' does not
  // exist on type 'Y'" has no colon: it is taken, but the message is the fallback text and both
  // names are null. An object type without a code is cut at its inner colon, leaving "number; }'."
  // and again no names. An unquoted type runs on to the end, so "Foo." keeps its full stop.
  run_cases(
      p,
      {
          {.text = "src/a.ts(4,24): error TS2339: Property 'foo' does not exist on type 'Bar'.",
           .code = "TS2339",
           .message = "Property 'foo' does not exist on type 'Bar'.",
           .metadata = meta("foo", "Bar"),
           .suggestions = 8},
          {.text = "x: Property \"foo\" does not exist on type \"Bar\".",
           .code = "TS2339",
           .metadata = meta("foo", "Bar")},
          {.text = "x: Property 'y' is missing in type 'Q' but required.",
           .code = "TS2339",
           .metadata = meta("y", "Q")},
          {.text = "x: Property 'x' does not exist on type Foo.", .code = "TS2339", .metadata = meta("x", "Foo.")},
          {.text =
               "src/a.ts(8,35): error TS2341: Property 'secret' is private and only accessible within class 'Vault'.",
           .code = "TS2341",
           .metadata = meta(nullptr, nullptr, "TS2341"),
           .suggestions = 4},
          // The mended message keeps an object type whole, so its names are read.
          {.text = "a.ts(1,1): error TS2339: Property 'b' does not exist on type '{ a: number; }'.",
           .code = "TS2339",
           .metadata = meta("b", "{ a: number; }")},
          {.text = "Property 'b' does not exist on type '{ a: number; }'.",
           .code = "TS2339",
           .message = "number; }'.",
           .metadata = meta(nullptr, nullptr)},
          {.text = "a.ts(1,1): error TS2339:", .code = "TS2339", .message = "", .metadata = meta(nullptr, nullptr)},
          {.text = "Property 'x' does not exist on type 'Y'",
           .code = "TS2339",
           .message = "TypeScript property access error",
           .metadata = meta(nullptr, nullptr)},
          {.text = "Property 'x' is fine", .taken = false},
          {.text = "'x' does not exist on type 'Y': nope", .taken = false},
      });
  auto issue = p.parse("a.ts(1,1): error TS2339: Property 'foo' does not exist on type 'Bar'.",
                       std::string_view("a.ts(1,1): error TS2339: x\n  = help: try bar"));
  ASSERT_TRUE(issue);
  // Order of the advice: four fixed texts, two for the property, two for the type, then the
  // block's help line. This explains the counts of eight and four in the table. The names foo and
  // Bar come from the offered line; the block's own first line says just x.
  EXPECT_EQ(
      issue->suggestions,
      (Strings{"Check if the property name is spelled correctly", "Verify that the property exists on the object type",
               "Consider using optional chaining (?.) if the property might be undefined",
               "Check the interface/type definition for the object", "Verify that 'foo' is a valid property",
               "Check for typos in the property name 'foo'", "Review the type definition for 'Bar'",
               "Check if you need to extend the 'Bar' interface", "try bar"}));
  EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Error);
  EXPECT_EQ(issue->rule, "TS2339");
  EXPECT_EQ(issue->raw_line, "a.ts(1,1): error TS2339: Property 'foo' does not exist on type 'Bar'.");
}

TEST(TypeScriptArgumentTypeParser, MarkersAndPatterns) {
  const cq::TypeScriptArgumentTypeParser p;
  const auto meta = [](const char* a, const char* b, std::string code = "TS2345") {
    const auto q = cq::test::json_or_null;
    return R"({"argument_type":)" + q(a) + R"(,"error_code":")" + code + R"(","issue_type":"argument_type_mismatch",)" +
           R"("parameter_type":)" + q(b) + "}";
  };
  // Without names four fixed texts remain; each type read adds one, hence six in the first row.
  // The parameter type may lack its closing quote, as in the third row. The rows for TS2554 and
  // TS2769 are taken with no types in them, while "Expected 2 values" and "Argument of type 'a' is
  // odd" match just the start of a known sentence and are refused. As with property access, an
  // inner colon in a line without a code loses the names.
  run_cases(p, {
                   {.text = "src/c.ts(9,38): error TS2345: Argument of type 'string' is not assignable to parameter of "
                            "type 'number'.",
                    .code = "TS2345",
                    .message = "Argument of type 'string' is not assignable to parameter of type 'number'.",
                    .metadata = meta("string", "number"),
                    .suggestions = 6},
                   {.text = "x: Argument of type \"a\" is not assignable to parameter of type \"b\" here",
                    .code = "TS2345",
                    .metadata = meta("a", "b")},
                   {.text = "x: Argument of type \"a\" is not assignable to parameter of type \"b",
                    .code = "TS2345",
                    .metadata = meta("a", "b")},
                   {.text = "src/c.ts(11,32): error TS2769: No overload matches this call.",
                    .code = "TS2769",
                    .message = "No overload matches this call.",
                    .metadata = meta(nullptr, nullptr, "TS2769"),
                    .suggestions = 4},
                   {.text = "src/c.ts(10,23): error TS2554: Expected 1 arguments, but got 0.", .code = "TS2554"},
                   {.text = "Argument of type 'string' is not assignable to parameter of type 'number'.",
                    .code = "TS2345",
                    .message = "TypeScript argument type error",
                    .metadata = meta(nullptr, nullptr)},
                   {.text = "x: Argument of type '{ a: number; }' is not assignable to parameter of type 'number'.",
                    .code = "TS2345",
                    .message = "number; }' is not assignable to parameter of type 'number'.",
                    .metadata = meta(nullptr, nullptr)},
                   {.text = "a.ts(1,1): error TS2345:", .code = "TS2345", .message = ""},
                   {.text = "Expected 2 values", .taken = false},
                   {.text = "Argument of type 'a' is odd", .taken = false},
               });
  // The 9 in "(9,38)" selects the row "  9 |" as the source line, which is then trimmed. The help
  // line comes last in the advice, after the two texts built from the types.
  const std::string block =
      "src/c.ts(9,38): error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'.\n"
      "  9 |   needsNumber(\"s\");\n"
      "  = help: pass a number";
  auto issue = offer_head(p, block);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "needsNumber(\"s\");");
  EXPECT_EQ(issue->suggestions, (Strings{"Check the function signature and parameter types",
                                         "Ensure the argument type matches the expected parameter type",
                                         "Consider using type assertions or type guards if appropriate",
                                         "Review the function overloads if multiple signatures exist",
                                         "Verify that 'string' is compatible with the expected type",
                                         "Check if you need to convert the argument to 'number'", "pass a number"}));
  EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Error);
  EXPECT_EQ(issue->issue_type, "typescript_argument_type");
}

TEST(TypeScriptModuleResolutionParser, MarkersPathFormsAndSourceLine) {
  const cq::TypeScriptModuleResolutionParser p;
  const Strings fixed = {"Check if the module path is correct and the file exists",
                         "Verify that the module is installed (npm install, pnpm install, etc.)",
                         "Check the tsconfig.json paths and module resolution settings",
                         "Ensure the file extension is correct (.ts, .tsx, .js, .jsx)"};
  // Chosen by how the path begins: "./" or "../" gives these, a plain package name the pair below,
  // and a scoped or absolute path neither. A path gets one pair at the most.
  const Strings relative = {"Check if the relative path is correct from the current file location",
                            "Verify that the target file exists at the specified path"};
  const Strings package = {"Check if this is a third-party package that needs to be installed",
                           "Verify the package name in package.json dependencies"};
  struct PathCase {
    const char* text;
    // Without a value the path could not be read: the metadata then holds null and no path advice
    // is added.
    std::optional<std::string> module;
    Strings extra;
  };
  // The prefix test needs the slash, so ".." counts as a package, and so does "C:/lib/x", which
  // begins with neither a dot, a slash nor an @. A missing closing quote is tolerated, as "./open"
  // shows. The two C:/lib/x rows differ in the printed code: with it the message is cut after the
  // code and the path stays whole, without it the cut falls on the drive letter's colon. The last
  // row is taken for its code, as a like sentence without TS2307 is refused below.
  const PathCase cases[] = {
      {"a.ts(1,1): error TS2307: Cannot find module \"./x\" or its corresponding type declarations.", "./x", relative},
      {"a.ts(1,1): error TS2307: Cannot find module '../up'.", "../up", relative},
      {"a.ts(1,1): error TS2307: Cannot find module 'left-pad'.", "left-pad", package},
      {"a.ts(1,1): error TS2307: Cannot find module '..'.", "..", package},
      {"a.ts(1,1): error TS2307: Cannot find module '@scope/pkg'.", "@scope/pkg", {}},
      {"a.ts(1,1): error TS2307: Cannot find module '/abs/x'.", "/abs/x", {}},
      {"a.ts(1,1): error TS2307: Cannot find module \"./open", "./open", relative},
      {"a.ts(1,1): error TS2307: Cannot find module 'C:/lib/x'.", "C:/lib/x", package},  // whole, after the code
      {"x: Cannot find module 'C:/lib/x'.", std::nullopt, {}},                           // cut at its colon
      {"Cannot find module './x'", std::nullopt, {}},                                    // no colon
      {"a.ts(1,1): error TS2307: Module './m' was resolved to './m.ts', but '--noResolve' is set.", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto issue = p.parse(c.text, std::nullopt);
    ASSERT_TRUE(issue) << c.text;
    EXPECT_EQ(issue->code, "TS2307");
    const std::string name = c.module ? "\"" + *c.module + "\"" : "null";
    EXPECT_EQ(metadata_text(*issue),
              R"({"error_code":"TS2307","issue_type":"module_resolution","module_name":)" + name + "}")
        << c.text;
    Strings want = fixed;
    if (c.module) want.push_back("Verify that '" + *c.module + "' is a valid module path");
    EXPECT_EQ(issue->suggestions, concat(want, c.extra)) << c.text;
  }
  EXPECT_EQ(p.parse("Cannot find module './x'", std::nullopt)->message, "TypeScript module resolution error");
  EXPECT_FALSE(p.parse("Module './m' was resolved to './m.ts'", std::nullopt));

  // Pass 2 of the source-line lookup asks for "import" or "require".
  const std::string head = "src/m.ts(12,1): error TS2307: Cannot find module 'x'.";
  // The > before the number keeps pass 1 from matching. In pass 2 the first ">12 |" row holds
  // neither word and is skipped, so the second one gives the result.
  auto with = p.parse(head, std::string_view(head + "\n>12 | const a = 1;\n>12 | import x from 'x';"));
  EXPECT_EQ(with->actual_code, "import x from 'x';");
  auto without = p.parse(head, std::string_view(head + "\n>12 | const a = 1;"));
  EXPECT_FALSE(without->actual_code);
  EXPECT_EQ(without->severity, cq::CodeIssueSeverity::Error);
}

TEST(TypeScriptExportConflictParser, MarkerAndPatterns) {
  const cq::TypeScriptExportConflictParser p;
  // TS2308 in the line decides, so the last row is refused although its sentence is complete. The
  // counts add up from four fixed texts, one for a module and two for a member: seven with both
  // names, six for "Duplicate export of 'y'", which names no module, and four when the missing
  // colon leaves the fallback message without names.
  run_cases(
      p,
      {
          {.text =
               "src/b.ts(3,1): error TS2308: Module \"./barrel_a\" has already exported a member named 'dup'. Consider "
               "explicitly re-exporting to resolve the ambiguity.",
           .code = "TS2308",
           .metadata =
               R"({"error_code":"TS2308","issue_type":"export_conflict","member_name":"dup","module_name":"./barrel_a"})",
           .suggestions = 7},
          {.text = "src/b.ts(3,1): error TS2308: Module './a' has already exported a member named 'x'.",
           .code = "TS2308",
           .metadata =
               R"({"error_code":"TS2308","issue_type":"export_conflict","member_name":"x","module_name":"./a"})"},
          {.text = "TS2308 - note: Duplicate export of 'y'",
           .code = "TS2308",
           .metadata = R"({"error_code":"TS2308","issue_type":"export_conflict","member_name":"y","module_name":null})",
           .suggestions = 6},
          {.text = "TS2308 Module \"./a\" has already exported a member named 'x'",
           .code = "TS2308",
           .message = "TypeScript export conflict error",
           .suggestions = 4},
          {.text = "Module \"./a\" has already exported a member named 'x'.", .taken = false},
      });
  const std::string head = "src/b.ts(3,1): error TS2308: Module \"./a\" has already exported a member named 'x'.";
  auto issue = p.parse(head, std::string_view(head + "\n3 |\n  export 3 | * from './a'"));
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "* from './a'");  // the bare "3 |" holds no "export"
  EXPECT_EQ(issue->suggestions[4], "Check the './a' module for duplicate export statements");
  EXPECT_EQ(issue->suggestions[6], "Use 'export { x } from \"...\"' syntax for re-exports");
  EXPECT_EQ(issue->issue_type, "typescript_export_conflict");
  EXPECT_EQ(issue->category, "typescript_export_conflicts");
  // This parser asks for export in the row, so an import row is no source line here, though the
  // word list of the module-resolution parser would let it pass.
  issue = p.parse(head, std::string_view(head + "\n3 |\n  import 3 | from './a'"));
  EXPECT_FALSE(issue->actual_code);
}

TEST(TypeScriptNameResolutionParser, MarkersAndPatterns) {
  const cq::TypeScriptNameResolutionParser p;
  const auto meta = [](const char* missing, const char* suggestion) {
    const auto q = cq::test::json_or_null;
    return R"({"error_code":)" + std::string("\"TS2304\"") + R"(,"issue_type":"name_resolution","missing_name":)" +
           q(missing) + R"(,"suggestion":)" + q(suggestion) + "}";
  };
  // Three sentences give a name: cannot find, cannot resolve and is not defined. TS2304 alone also
  // opens the gate, and then the five fixed texts stand without a name. A name adds three more,
  // eight in all. "Cannot find name 'x'" without a colon is taken on its sentence but gets the
  // fallback message.
  run_cases(
      p,
      {
          {.text = "src/n.ts(2,21): error TS2304: Cannot find name 'consol'.",
           .code = "TS2304",
           .message = "Cannot find name 'consol'.",
           .metadata = meta("consol", nullptr),
           .suggestions = 8},
          {.text = "x: 'foo' is not defined", .code = "TS2304", .metadata = meta("foo", nullptr)},
          {.text = "TS2304 x: Cannot resolve name 'bar'", .code = "TS2304", .metadata = meta("bar", nullptr)},
          {.text = "TS2304 x: something else", .code = "TS2304", .metadata = meta(nullptr, nullptr), .suggestions = 5},
          {.text = "Cannot find name 'x'", .code = "TS2304", .message = "TypeScript name resolution error"},
          {.text = "a.ts(1,1): error TS2304:", .code = "TS2304", .message = ""},
          {.text = "Cannot find module 'x': y", .taken = false},
      });
  const std::string head = "src/n.ts(1,28): error TS2552: Cannot find name 'notDefined'. Did you mean 'undefined'?";
  auto issue = p.parse(head, std::string_view(head + "\n  = help: define it"));
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->code, "TS2552");
  // Ten texts: five fixed, three for the missing name at 5 to 7, the help line at 8, and the
  // proposed name last at 9. Help lines therefore come between the name's advice and the proposal.
  EXPECT_EQ(issue->suggestions.size(), 10u);
  EXPECT_EQ(issue->suggestions[5], "Import 'notDefined' from the correct module");
  EXPECT_EQ(issue->suggestions[8], "define it");
  EXPECT_EQ(issue->suggestions[9], "Did you mean 'undefined'?");
  EXPECT_EQ((*issue->metadata)["suggestion"], "undefined");
  EXPECT_EQ(issue->issue_type, "typescript_name_resolution");
  // The proposed name comes also without a context.
  EXPECT_EQ(p.parse(head, std::nullopt)->suggestions.back(), "Did you mean 'undefined'?");
}

TEST(TypeScriptComparisonAndConversionParsers, Patterns) {
  const cq::TypeScriptComparisonErrorParser compare;
  // Five fixed texts, one for each type and two for an operator, which gives the 5, 7 and 9 in the
  // rows. The quoted type '"c"' keeps its inner double quotes, which the JSON escapes. The
  // assignable and argument sentences give two types but no operator. Without a colon the types in
  // the line are lost, as the fallback message holds none.
  run_cases(
      compare,
      {
          {.text = "src/c.ts(4,10): error TS2367: This comparison appears to be unintentional because the types 'Mode' "
                   "and '\"c\"' have no overlap.",
           .code = "TS2367",
           .metadata =
               R"({"error_code":"TS2367","issue_type":"comparison_error","operator":null,"type1":"Mode","type2":"\"c\""})",
           .suggestions = 7},
          {.text = "src/c.ts(6,22): error TS2365: Operator '<' cannot be applied to types 'boolean' and 'number'.",
           .code = "TS2365",
           .metadata =
               R"({"error_code":"TS2365","issue_type":"comparison_error","operator":"<","type1":"boolean","type2":"number"})",
           .suggestions = 9},
          {.text = "TS2367 x: Type 'A' is not assignable to type 'B'",
           .code = "TS2367",
           .metadata =
               R"({"error_code":"TS2367","issue_type":"comparison_error","operator":null,"type1":"A","type2":"B"})"},
          {.text = "TS2367 x: Argument of type 'A' is not assignable to parameter of type 'B'",
           .code = "TS2367",
           .metadata =
               R"({"error_code":"TS2367","issue_type":"comparison_error","operator":null,"type1":"A","type2":"B"})"},
          {.text = "TS2367 This comparison appears to be unintentional because the types 'A' and 'B' have no overlap",
           .code = "TS2367",
           .message = "TypeScript comparison error",
           .suggestions = 5},
          {.text = "Types 'A' and 'B' differ", .taken = false},
      });
  auto op =
      compare.parse("a.ts(1,1): error TS2365: Operator '+' cannot be applied to types 'A' and 'B'.", std::nullopt);
  EXPECT_EQ(Strings(op->suggestions.begin() + 5, op->suggestions.end()),
            (Strings{"Review the definition of type 'A'", "Review the definition of type 'B'",
                     "Check if operator '+' is valid for the given types",
                     "Consider using a different operator or method for these types"}));
  EXPECT_EQ(op->rule, "TS2365");
  EXPECT_EQ(op->issue_type, "typescript_comparison_error");

  const cq::TypeScriptConversionErrorParser convert;
  const std::string head =
      "src/c.ts(7,26): error TS2352: Conversion of type 'string' to type 'number' may be a mistake "
      "because neither type sufficiently overlaps with the other. If this was intentional, convert "
      "the expression to 'unknown' first.";
  // Source and target together add two texts to the five fixed ones, and a callable type another
  // two: 7 and 9. TS9999 is not taken over as the code; the words "may be a mistake" are what lets
  // that row in, and the code falls back to TS2352.
  run_cases(
      convert,
      {
          {.text = head,
           .code = "TS2352",
           .metadata =
               R"({"callable_type":null,"error_code":"TS2352","issue_type":"conversion_error","source_type":"string","target_type":"number"})",
           .suggestions = 7},
          {.text = "x: Cannot convert 'A' to 'B' because only 'C' is a callable type",
           .code = "TS2352",
           .metadata =
               R"({"callable_type":"C","error_code":"TS2352","issue_type":"conversion_error","source_type":"A","target_type":"B"})",
           .suggestions = 9},
          {.text = "TS9999 x: it may be a mistake", .code = "TS2352", .suggestions = 5},
          {.text = "Conversion of type 'A' to type 'B' may be a mistake",
           .code = "TS2352",
           .message = "TypeScript conversion error"},
          {.text = "Converting is fine", .taken = false},
      });
  // With the line as its own block, three closing texts follow the seven. They need more than the
  // phrase in the context: the last check gives a context with the phrase but no code and stays at
  // seven.
  auto issue = offer_head(convert, head);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->suggestions.size(), 10u);
  EXPECT_EQ(issue->suggestions.back(), "Consider using a type guard to validate the conversion");
  EXPECT_EQ(convert.parse(head, std::string_view("no code here: may be a mistake"))->suggestions.size(), 7u);
}

TEST(TypeScriptUnusedDestructuringParser, MarkersPatternsAndBlock) {
  const cq::TypeScriptUnusedDestructuringParser p;
  const std::string head = "src/u.ts(10,9): error TS6198: All destructured elements are unused.";
  // Two sentences can supply the element's name; where a line holds both, the destructured-element
  // one does, so 'a' is read and not 'v'. A name adds two texts to the five fixed ones. The row
  // without a colon is taken, yet its element name is null because names are read from the
  // message, here the fallback.
  run_cases(p, {
                   {.text = head,
                    .code = "TS6198",
                    .message = "All destructured elements are unused.",
                    .metadata = R"({"element_name":null,"error_code":"TS6198","issue_type":"unused_destructuring"})",
                    .suggestions = 5},
                   {.text = "x: Destructured element 'a' is unused",
                    .code = "TS6198",
                    .metadata = R"({"element_name":"a","error_code":"TS6198","issue_type":"unused_destructuring"})",
                    .suggestions = 7},
                   {.text = "x: Variable 'v' is assigned a value but never used",
                    .code = "TS6198",
                    .metadata = R"({"element_name":"v","error_code":"TS6198","issue_type":"unused_destructuring"})"},
                   {.text = "x: Destructured element 'a' is unused; Variable 'v' is assigned a value but never used",
                    .code = "TS6198",
                    .metadata = R"({"element_name":"a","error_code":"TS6198","issue_type":"unused_destructuring"})"},
                   {.text = "Destructured element 'a' is unused",
                    .code = "TS6198",
                    .message = "TypeScript unused destructuring error",
                    .metadata = R"({"element_name":null,"error_code":"TS6198","issue_type":"unused_destructuring"})"},
                   {.text = "All elements are used", .taken = false},
               });
  auto named = p.parse("x: Destructured element 'a' is unused", std::nullopt);
  EXPECT_EQ(named->suggestions[6], "Consider renaming 'a' to '_a' if intentionally unused");
  EXPECT_EQ(named->issue_type, "typescript_unused_destructuring");
  EXPECT_EQ(named->category, "typescript_unused_destructuring_errors");

  auto issue = p.parse(head, std::string_view(head + "\n10 |   const { a, b } = kept;"));
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->actual_code, "const { a, b } = kept;");
  EXPECT_EQ(issue->suggestions.size(), 8u);
  EXPECT_EQ(issue->suggestions.back(), "Consider using a different approach if you don't need the destructured values");
  EXPECT_EQ(p.parse(head, std::string_view("All destructured elements are unused"))->suggestions.size(), 5u);
  EXPECT_FALSE(p.parse("unrelated", std::string_view(head)));
}

// The four parsers of one quoted name with a closing set of texts for their own block.
TEST(TypeScriptSingleNameParsers, PatternsAndClosingTexts) {
  struct NameCase {
    // Refers to one of the four parser objects below, which have to outlive the table. Going
    // through the common base lets one loop run them all.
    const cq::WarningParser& parser;
    std::string text;
    std::string code;
    std::optional<std::string> name;
    std::size_t suggestions;  // without a context
  };
  const cq::TypeScriptUnknownTypeParser unknown;
  const cq::TypeScriptImportTypeParser import_type;
  const cq::TypeScriptPossiblyUndefinedParser undefined;
  const cq::TypeScriptSpreadTypeParser spread;
  // Six fixed texts, and four more as soon as a name is read. The name must stand in the message:
  // "TS18046 'e' is of type 'unknown'" has no colon, so its name is lost. In 'it's' the match
  // begins at the inner quote and gives s. Where no code is printed the parser's own one is used,
  // so "'null' or 'undefined'" becomes TS18048, while a printed TS18047 or TS2532 is kept.
  const NameCase cases[] = {
      {unknown, "src/n.ts(7,12): error TS18046: 'e' is of type 'unknown'.", "TS18046", "e", 10},
      {unknown, "x: Object is of type 'unknown'.", "TS18046", std::nullopt, 6},
      {unknown, "x: 'it's' is of type 'unknown'.", "TS18046", "s", 10},
      {unknown, "TS18046 'e' is of type 'unknown'", "TS18046", std::nullopt, 6},
      {import_type,
       "src/m.ts(3,25): error TS1361: 'Shape' cannot be used as a value because it was imported using "
       "'import type'.",
       "TS1361", "Shape", 10},
      {import_type, "x: 'T' is a type, but is being used as a value", "TS1361", "T", 10},
      {import_type, "x: Cannot use type-only import 'U' as a value (TS1361)", "TS1361", "U", 10},
      {import_type, "x: Type-only import cannot be used as a value", "TS1361", std::nullopt, 6},
      {undefined, "src/n.ts(12,10): error TS18048: 'p' is possibly 'undefined'.", "TS18048", "p", 10},
      {undefined, "src/n.ts(15,10): error TS18047: 'p' is possibly 'null'.", "TS18047", "p", 10},
      {undefined, "x: 'q' is possibly 'null' or 'undefined'.", "TS18048", "q", 10},
      {undefined, "src/n.ts(17,25): error TS2532: Object is possibly 'undefined'.", "TS2532", std::nullopt, 6},
      {spread, "src/m.ts(5,25): error TS2698: Spread types may only be created from object types.", "TS2698",
       std::nullopt, 6},
      {spread, "x: Cannot spread type 'number' because it is not an object type", "TS2698", "number", 10},
      {spread, "x: Type 'boolean' is not spreadable", "TS2698", "boolean", 10},
      {spread, "x: Spread operator cannot be used on type 'string'", "TS2698", "string", 10},
      {spread, "x: 'symbol' is not an object type and cannot be spread (TS2698)", "TS2698", "symbol", 10},
      // Two forms: the earlier pattern wins, not the earlier place.
      {spread, "x: Type 'b' is not spreadable, Cannot spread type 'a' because it is not an object type", "TS2698", "a",
       10},
  };
  // Maps a parser's name to the metadata key that holds the name it read. at() throws for a parser
  // that is not listed, so one added to the table above needs an entry here too.
  const std::map<std::string, std::string> keys = {{"typescript_unknown_type_errors", "variable_name"},
                                                   {"typescript_import_type_errors", "import_name"},
                                                   {"typescript_possibly_undefined_errors", "variable_name"},
                                                   {"typescript_spread_type_errors", "type_name"}};
  for (const auto& c : cases) {
    auto issue = c.parser.parse(c.text, std::nullopt);
    ASSERT_TRUE(issue) << c.text;
    EXPECT_EQ(issue->code, c.code) << c.text;
    EXPECT_EQ(issue->rule, c.code);
    EXPECT_EQ(issue->raw_line, c.text);
    EXPECT_EQ(issue->severity, cq::CodeIssueSeverity::Warning);
    const auto& value = (*issue->metadata)[keys.at(std::string(c.parser.name()))];
    if (c.name) {
      EXPECT_EQ(value, *c.name) << c.text;
    } else {
      EXPECT_TRUE(value.is_null()) << c.text;
    }
    EXPECT_EQ((*issue->metadata)["error_code"], c.code);
    EXPECT_EQ(issue->suggestions.size(), c.suggestions) << c.text;
  }
  for (const auto* text :
       {"x is of type 'string'", "Cannot use 'import type' for values", "x is possibly fine", "Spread it"}) {
    // Each near miss goes to all four parsers, so it must fail with its own parser and must not
    // slip through a neighbour's gate. Pointers are used because an initializer_list cannot hold
    // references.
    for (const cq::WarningParser* p :
         std::initializer_list<const cq::WarningParser*>{&unknown, &import_type, &undefined, &spread}) {
      EXPECT_FALSE(p->parse(text, std::nullopt)) << p->name() << ": " << text;
    }
  }

  // The closing texts need both markers in the block.
  const std::string unknown_head = "src/n.ts(7,12): error TS18046: 'e' is of type 'unknown'.";
  // The block equals the line and holds both the code and the phrase, so four closing texts join
  // the ten. Index 6 is the first text built from the name, right after the six fixed ones.
  EXPECT_EQ(offer_head(unknown, unknown_head)->suggestions.size(), 14u);
  EXPECT_EQ(offer_head(unknown, unknown_head)->suggestions[6], "Add type annotation for 'e': let e: SpecificType");
  EXPECT_EQ(unknown.parse(unknown_head, std::string_view("is of type 'unknown'"))->suggestions.size(), 10u);
  const std::string undefined_head = "src/n.ts(12,10): error TS18048: 'p' is possibly 'undefined'.";
  auto undef = offer_head(undefined, undefined_head);
  EXPECT_EQ(undef->suggestions.size(), 14u);
  EXPECT_EQ(undef->suggestions[6], "Add null check for 'p': if (p !== null && p !== undefined)");
  EXPECT_EQ(undef->issue_type, "typescript_possibly_undefined");
  // The code is there but the phrase for undefined is not, so the closing texts stay away and the
  // count remains at ten.
  EXPECT_EQ(offer_head(undefined, "a.ts(1,1): error TS18048: 'p' is possibly 'null'.")->suggestions.size(), 10u);
  const std::string import_head =
      "src/m.ts(3,25): error TS1361: 'Shape' cannot be used as a value because it was imported using 'import type'.";
  auto imp = offer_head(import_type, import_head);
  EXPECT_EQ(imp->suggestions.size(), 14u);
  EXPECT_EQ(imp->suggestions[6], "Change 'import type { Shape }' to 'import { Shape }' if you need the value");
  EXPECT_EQ(imp->message, "'Shape' cannot be used as a value because it was imported using 'import type'.");
  EXPECT_EQ(imp->category, "typescript_import_type_errors");
  const std::string spread_head = "src/m.ts(5,25): error TS2698: Spread types may only be created from object types.";
  auto spr = offer_head(spread, spread_head);
  // No type is named, so the five closing texts follow the six fixed ones directly, which makes
  // eleven. The other three parsers of this test have four closing texts.
  EXPECT_EQ(spr->suggestions.size(), 11u);
  EXPECT_EQ(spr->suggestions.back(), "Consider using Object.assign() for object merging instead of spread");
  EXPECT_EQ(metadata_text(*spr), R"({"error_code":"TS2698","issue_type":"spread_type","type_name":null})");
  EXPECT_EQ(spread.parse("x: Cannot spread type 'n' because it is not an object type", std::nullopt)->suggestions[7],
            "Consider wrapping 'n' in an object: { ...n }");
  // TS2698 alone opens the gate; with no colon in the line the message is the fallback.
  EXPECT_EQ(spread.parse("TS2698 no colon", std::nullopt)->message, "TypeScript spread type error");
}

TEST(TypeScriptExportMemberParser, PatternsAndOrder) {
  const cq::TypeScriptExportMemberParser p;
  // Takes the module first, although member_name comes before module_name in the expected text.
  // Swapped arguments would still compile.
  const auto meta = [](const char* module, const char* member, const char* suggestion, std::string code = "TS2724") {
    const auto q = cq::test::json_or_null;
    return R"({"error_code":")" + code + R"(","issue_type":"export_member","member_name":)" + q(member) +
           R"(,"module_name":)" + q(module) + R"(,"suggestion":)" + q(suggestion) + "}";
  };
  // Four sentence forms are read, and two of them name the member before the module, so the order
  // of the quoted names depends on the form: "'A' is not exported from 'B'" gives member A and
  // module B. Double quotes inside the single ones stay part of the module name. Six fixed texts
  // become twelve with both names and fourteen with a proposed one. "it is not exported from here"
  // is taken without names.
  run_cases(
      p,
      {
          {.text =
               "src/m.ts(3,10): error TS2724: '\"./types\"' has no exported member named 'valu'. Did you mean 'value'?",
           .code = "TS2724",
           .metadata = meta("\"./types\"", "valu", "value"),
           .suggestions = 14},
          {.text = "x: 'm' has no exported member named 'a'.",
           .code = "TS2724",
           .metadata = meta("m", "a", nullptr),
           .suggestions = 12},
          {.text = "src/m.ts(2,10): error TS2305: Module '\"./types\"' has no exported member 'Nope'.",
           .code = "TS2305",
           .metadata = meta("\"./types\"", "Nope", nullptr, "TS2305")},
          {.text = "x: Cannot find exported member 'A' in module 'B'",
           .code = "TS2724",
           .metadata = meta("B", "A", nullptr)},
          {.text = "x: 'A' is not exported from 'B'", .code = "TS2724", .metadata = meta("B", "A", nullptr)},
          {.text = "x: it is not exported from here",
           .code = "TS2724",
           .metadata = meta(nullptr, nullptr, nullptr),
           .suggestions = 6},
          {.text = "TS2724 'm' has no exported member named 'a'",
           .code = "TS2724",
           .message = "TypeScript export member error",
           .metadata = meta(nullptr, nullptr, nullptr)},
          {.text = "x: 'm' exports 'a'", .taken = false},
      });
  // Without a context the proposed name follows the member texts at once.
  auto bare = p.parse("x: 'm' has no exported member named 'a'. Did you mean 'b'?", std::nullopt);
  EXPECT_EQ(bare->suggestions[12], "Did you mean 'b'?");
  EXPECT_EQ(bare->suggestions[13], "Try importing 'b' instead");
  EXPECT_EQ(bare->issue_type, "typescript_export_member");
  const std::string head = "src/m.ts(3,10): error TS2724: 'm' has no exported member named 'a'. Did you mean 'b'?";
  auto issue = p.parse(head, std::string_view(head + "\n  3 | import { a } from 'm';\n  = help: use b"));
  EXPECT_EQ(issue->actual_code, "import { a } from 'm';");
  // Nineteen texts: twelve as before, the help line at 12, four closing ones at 13 to 16, and the
  // proposal's pair at 17 and 18. The proposal moves back when there is a context, so its position
  // cannot be relied on.
  EXPECT_EQ(issue->suggestions.size(), 19u);
  EXPECT_EQ(issue->suggestions[12], "use b");
  EXPECT_EQ(issue->suggestions[13], "TypeScript cannot find the specified export in the module");
  EXPECT_EQ(issue->suggestions[17], "Did you mean 'b'?");
}

// In the full registry the earliest parser that accepts a line takes it.
TEST(TypeScriptRegistry, OrderDecidesWhoTakesALine) {
  const auto parsers = cq::typescript_warning_parsers();
  std::vector<std::string> names;
  for (const auto& p : parsers) names.emplace_back(p->name());
  // The order is part of the behaviour, since several gates overlap. The universal parser, which
  // takes an error line with whatever code, has to be last; placed earlier it would take lines
  // from the parsers behind it.
  EXPECT_EQ(names, (Strings{"typescript_unused_imports",
                            "typescript_unused_variables",
                            "typescript_type_errors",
                            "typescript_module_errors",
                            "typescript_implicit_any",
                            "typescript_object_property",
                            "typescript_property_access",
                            "typescript_argument_type",
                            "typescript_module_resolution",
                            "typescript_export_conflicts",
                            "typescript_name_resolution_errors",
                            "typescript_comparison_errors",
                            "typescript_conversion_errors",
                            "typescript_unused_destructuring_errors",
                            "typescript_duplicate_property",
                            "typescript_shorthand_property",
                            "typescript_unknown_type_errors",
                            "typescript_import_type_errors",
                            "typescript_possibly_undefined_errors",
                            "typescript_spread_type_errors",
                            "typescript_export_member_errors",
                            "typescript_universal"}));
  const auto registry = cq::register_warning_parsers();
  // ASSERT guards the two index reads below. The 22 names above fill the places 29 to 50, behind
  // 29 other parsers, so adding a parser to either group changes these numbers.
  ASSERT_EQ(registry.parsers().size(), 51u);
  EXPECT_EQ(registry.parsers()[29]->name(), "typescript_unused_imports");
  EXPECT_EQ(registry.parsers()[50]->name(), "typescript_universal");

  // Applies the first-taker rule by hand: walk the parsers in order and stop at the first that
  // returns an issue. The line serves as its own context.
  const auto taker = [&](const std::string& line) -> std::string {
    for (const auto& p : registry.parsers())
      if (p->parse(line, std::string_view(line))) return std::string(p->name());
    return "none";
  };
  struct Case {
    const char* line;
    const char* taker;
  };
  // The quotes decide between neighbours: 'p' goes to the object-property parser, which comes
  // first and knows single quotes, while "p" passes it and reaches property access; module paths
  // split the same way. TS6133 fits both unused parsers and goes to imports, the earlier one. A
  // TS2308 line with './a' is taken by the module parser before the export-conflict parser is
  // asked. With warning in place of error even the universal parser declines, so nobody takes the
  // line.
  const Case cases[] = {
      {"a.ts(1,1): error TS6133: 'x' is declared but its value is never read.", "typescript_unused_imports"},
      {"a.ts(1,1): error TS6196: 'T' is declared but never used.", "typescript_unused_variables"},
      {"a.ts(1,1): error TS2339: Property 'p' does not exist on type 'T'.", "typescript_object_property"},
      {"a.ts(1,1): error TS2339: Property \"p\" does not exist on type \"T\".", "typescript_property_access"},
      {"a.ts(1,1): error TS2307: Cannot find module 'x' or its corresponding type declarations.",
       "typescript_module_errors"},
      {"a.ts(1,1): error TS2307: Cannot find module \"x\" or its corresponding type declarations.",
       "typescript_module_resolution"},
      {"a.ts(1,1): error TS2308: Module './a' has already exported a member named 'x'.", "typescript_module_errors"},
      {"  Type 'A' is not assignable to type 'B'.", "typescript_type_errors"},
      {"a.ts(1,1): error TS2451: Cannot redeclare block-scoped variable 'x'.", "typescript_universal"},
      {"a.ts(1,1): warning TS2451: Cannot redeclare block-scoped variable 'x'.", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(taker(c.line), c.taker) << c.line;
}

}  // namespace

// Outside text of any size and shape: every parser answers, none crashes, and the
// universal parser still reads the code and position of a huge line.
TEST(TypeScriptRegistry, HostileLines) {
  const auto registry = cq::register_warning_parsers();
  std::string huge = "src/" + std::string(100000, 'a') + ".ts(1,2): error TS2322: ";
  // The line grows to about 740,000 characters: 100,000 in the path and 32 in each of 20,000
  // repeats. The repeats are full of half-finished matches, such as open quotes, further positions
  // and further codes, which can make a backtracking or recursive matcher run long or deep.
  for (int i = 0; i < 20000; ++i) huge += "'x' (3,4): error TS9: Property '";
  // The bytes ff and fe do not occur in valid UTF-8, so the name here cannot go into JSON as it
  // stands.
  const std::string invalid_utf8 = "a.ts(1,1): error TS2304: Cannot find name '\xff\xfe'.";
  // The short lines are a code marker without digits, a lone quote and the empty string, inputs
  // that end before a pattern can be completed.
  for (const auto& line : {huge, invalid_utf8, std::string(": error TS"), std::string("'"), std::string()}) {
    // The result is dropped on purpose; the check is that the call returns. Line and context view
    // the same string, which outlives the call.
    for (const auto& p : registry.parsers()) (void)p->parse(line, std::string_view(line));
  }
  auto issue = cq::TypeScriptUniversalParser().parse(huge, std::nullopt);
  ASSERT_TRUE(issue);
  // The first code and position win over the 20,000 later "(3,4)" and TS9.
  EXPECT_EQ(issue->code, "TS2322");
  EXPECT_EQ(issue->line_number, 1u);
  EXPECT_EQ(issue->column, 2u);
  auto name = cq::TypeScriptNameResolutionParser().parse(invalid_utf8, std::nullopt);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->code, "TS2304");
  // Written out, the broken bytes become replacement characters.
  EXPECT_NE(halvo::json::to_text(*name).find("\xEF\xBF\xBD"), std::string::npos);
}
