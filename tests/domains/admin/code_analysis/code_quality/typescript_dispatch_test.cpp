// Dispatch of real type-checker output of the fixture project (tests/fixtures/
// typescript_errors, TypeScript pinned by its lock file): the recorded copy always, and a
// fresh run of the pinned compiler, which scripts/install-deps installs next to it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "dispatch_support.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "platform/process/process.h"
#include "support/text/text.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "typescript_cases.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;
namespace fs = std::filesystem;
using cq::test::metadata_text;
using cq::test::Strings;

namespace {

using halvo::test::IsOk;

// Anchored at the source directory set at compile time, so neither test depends on the folder it
// is started from. The recorded output, the compiler path and the compiler's working directory are
// all derived from it.
const fs::path kProject = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures/typescript_errors";
// The recorded copy names the project folder so; a fresh run names the real one.
constexpr std::string_view kRecordedRoot = "/project/";

using halvo::code_quality::test::output_lines;
using halvo::code_quality::test::shared_registry;

// Each tab with the codes of its issues, in order.
std::map<std::string, Strings> codes_by_tab(const cq::WarningDispatchResult& r) {
  // An entry comes into being with the first issue pushed for its tab id, so a tab without issues
  // leaves no key and would not show up in the comparison with kTabs. Codes keep the order of the
  // issues within the tab, and repeated codes stay repeated.
  std::map<std::string, Strings> out;
  for (const auto& t : r.tabs)
    for (const auto& i : t.issues) out[t.id].push_back(i.code.str());
  return out;
}

// The whole map is compared, so a code that moves to another tab, an extra issue, a lost one or a
// changed order within a tab fails the test. A new error in the fixture therefore needs its code
// here at the right position, once per issue.
const std::map<std::string, Strings> kTabs = {
    {"typescript_argument_type", {"TS2345", "TS2554", "TS2769", "TS2345", "TS2345", "TS2345"}},
    {"typescript_comparison_errors", {"TS2367", "TS2365"}},
    {"typescript_conversion_errors", {"TS2352"}},
    {"typescript_duplicate_property", {"TS1117", "TS2300"}},
    {"typescript_export_conflicts", {"TS2308"}},
    {"typescript_export_member_errors", {"TS2724"}},
    {"typescript_implicit_any", {"TS7006", "TS7031", "TS7053"}},
    {"typescript_import_type_errors", {"TS1361"}},
    {"typescript_module_errors", {"TS2440", "TS2307", "TS2305", "TS2306"}},
    {"typescript_name_resolution_errors", {"TS2552", "TS2304"}},
    // The object-property parser stands first and takes what names a quoted property.
    {"typescript_object_property", {"TS2339", "TS2551", "TS2540", "TS2741", "TS2353"}},
    {"typescript_possibly_undefined_errors", {"TS18048", "TS18047", "TS2532"}},
    {"typescript_property_access", {"TS2341"}},
    {"typescript_spread_type_errors", {"TS2698"}},
    {"typescript_type_errors", {"TS2322", "TS2739", "TS2322"}},
    {"typescript_universal", {"TS2451", "TS2451"}},
    {"typescript_unknown_type_errors", {"TS18046"}},
    {"typescript_unused_destructuring_errors", {"TS6198"}},
    // Every "is declared but its value is never read" goes to the unused imports.
    {"typescript_unused_imports", {"TS6133", "TS6192", "TS6133", "TS6133"}},
    {"typescript_unused_variables", {"TS6196"}},
};

// Picks the nth issue, counted from zero, among those in the tab that carry this code; other codes
// do not count. In typescript_argument_type the TS2345 entries stand at positions 0, 3, 4 and 5,
// so nth = 1 gives position 3 and nth = 3 gives position 5. The countdown works because &&
// evaluates nth-- only after the code has matched. The result refers into r, which must outlive
// it.
const cq::CodeIssue& issue_with(const cq::WarningDispatchResult& r, std::string_view tab, std::string_view code,
                                std::size_t nth = 0) {
  for (const auto& t : r.tabs) {
    if (t.id != tab) continue;
    for (const auto& i : t.issues)
      if (i.code == code && nth-- == 0) return i;
  }
  // A static object, so the returned reference stays valid after the call. ADD_FAILURE marks the
  // test as failed without ending it, and the caller goes on with this default issue; a fatal
  // ASSERT cannot be used in a function that returns a value.
  static const cq::CodeIssue none;
  ADD_FAILURE() << "no issue " << code << " in " << tab;
  return none;
}

// Shared by the recorded and the live test, so both are held to the same expectations. The map
// comparison comes first and covers every tab; the checks after it look at the fields of chosen
// issues.
void expect_fixture_issues(const cq::WarningDispatchResult& r) {
  EXPECT_EQ(codes_by_tab(r), kTabs);
  cq::test::expect_issues_written_in_record_order(r);

  // This parser's message is the complete compiler line, position and code included. The file
  // field holds only the base name, while the location keeps the folder: src/unused.ts(1,1)
  // becomes unused.ts and src/unused.ts:1:1.
  const auto& unused = issue_with(r, "typescript_unused_imports", "TS6133");
  EXPECT_EQ(unused.message, "src/unused.ts(1,1): error TS6133: 'value' is declared but its value is never read.");
  EXPECT_EQ(unused.file, "unused.ts");
  EXPECT_EQ(unused.line_number, 1u);
  EXPECT_EQ(unused.column, 1u);
  EXPECT_EQ(unused.location, "src/unused.ts:1:1");
  EXPECT_EQ(unused.severity, cq::CodeIssueSeverity::Error);
  // The third TS6133 is the last entry of the tab, as the TS6192 between them is not counted.
  EXPECT_EQ(issue_with(r, "typescript_unused_imports", "TS6133", 2).line_number, 9u);

  const auto& missing = issue_with(r, "typescript_module_errors", "TS2307");
  EXPECT_EQ(
      missing.message,
      "src/modules.ts(1,25): error TS2307: Cannot find module './missing' or its corresponding type declarations.");
  EXPECT_EQ(missing.location, "src/modules.ts:1:25");
  EXPECT_EQ(issue_with(r, "typescript_module_errors", "TS2305").line_number, 2u);
  // The script that is no module adds its five suggestions.
  EXPECT_EQ(issue_with(r, "typescript_module_errors", "TS2306").suggestions.size(), 9u);

  // Here the message is only the text after the code, and the category differs from the tab id
  // that metadata repeats as issue_type. Metadata is compared as written JSON with its keys in
  // alphabetical order, so an additional key fails as well.
  const auto& redeclared = issue_with(r, "typescript_universal", "TS2451");
  EXPECT_EQ(metadata_text(redeclared), R"({"error_code":"TS2451","issue_type":"typescript_universal"})");
  EXPECT_EQ(redeclared.message, "Cannot redeclare block-scoped variable 'redeclared'.");
  EXPECT_EQ(redeclared.category, "typescript_type_errors");
  EXPECT_EQ(redeclared.location, "src/misc.ts:6:5");

  // The compiler prints this module name with its own double quotes inside the single ones. They
  // stay part of module_name, appear escaped in the JSON and are repeated in the suggestions; the
  // TS2308 module name below has none.
  const auto& member = issue_with(r, "typescript_export_member_errors", "TS2724");
  EXPECT_EQ(member.message, "'\"./types\"' has no exported member named 'valu'. Did you mean 'value'?");
  EXPECT_EQ(metadata_text(member), R"({"error_code":"TS2724","issue_type":"export_member","member_name":"valu",)"
                                   R"("module_name":"\"./types\"","suggestion":"value"})");
  EXPECT_EQ(
      member.suggestions,
      (Strings{"Check if the member name is spelled correctly",
               "Verify that the member is actually exported from the module",
               "Check if you need to use a different import syntax", "Verify the module path is correct",
               "Check if the member is exported as default or named export",
               "Consider using barrel exports (index.ts) for cleaner imports",
               "Check the exports in module '\"./types\"'", "Verify that '\"./types\"' is the correct module path",
               "Check if '\"./types\"' has an index.ts file with exports",
               "Check if 'valu' is exported as a named export", "Verify that 'valu' is not a default export",
               "Check if 'valu' is exported from a different module",
               "TypeScript cannot find the specified export in the module",
               "Check the module's export statements and import syntax",
               "Verify that the member is exported before importing it",
               "Consider using 'export * from' for re-exporting all members", "Did you mean 'value'?",
               "Try importing 'value' instead"}));

  const auto& argument = issue_with(r, "typescript_argument_type", "TS2345");
  EXPECT_EQ(metadata_text(argument), R"({"argument_type":"string","error_code":"TS2345",)"
                                     R"("issue_type":"argument_type_mismatch","parameter_type":"number"})");
  EXPECT_EQ(argument.rule, "TS2345");
  // An object type keeps its members: the message runs from after the code.
  const auto& object_argument = issue_with(r, "typescript_argument_type", "TS2345", 3);
  // The type itself contains a colon, so cutting the line at its last colon would leave only
  // "number; }' is not assignable to parameter of type 'number'."
  EXPECT_EQ(object_argument.message,
            "Argument of type '{ a: number; }' is not assignable to parameter of type 'number'.");
  EXPECT_EQ((*object_argument.metadata)["argument_type"], "{ a: number; }");
  // The overload block's elaboration lines print no code and no colon: the parser's
  // own code and message, and the block's location.
  const auto& overload = issue_with(r, "typescript_argument_type", "TS2345", 1);
  // nth = 1 is the issue right after the TS2769 entry. Its raw line keeps the four leading spaces
  // and does name 'boolean', yet argument_type is expected to be null.
  EXPECT_EQ(overload.message, "TypeScript argument type error");
  EXPECT_TRUE((*overload.metadata)["argument_type"].is_null());
  EXPECT_EQ(overload.raw_line, "    Argument of type 'boolean' is not assignable to parameter of type 'string'.");
  EXPECT_EQ(overload.location, "src/calls.ts:11:32");

  const auto& names = issue_with(r, "typescript_name_resolution_errors", "TS2552");
  EXPECT_EQ(
      metadata_text(names),
      R"({"error_code":"TS2552","issue_type":"name_resolution","missing_name":"notDefined","suggestion":"undefined"})");
  EXPECT_EQ(names.suggestions.back(), "Did you mean 'undefined'?");

  const auto& comparison = issue_with(r, "typescript_comparison_errors", "TS2365");
  EXPECT_EQ(metadata_text(comparison), R"({"error_code":"TS2365","issue_type":"comparison_error","operator":"<",)"
                                       R"("type1":"boolean","type2":"number"})");
  const auto& conversion = issue_with(r, "typescript_conversion_errors", "TS2352");
  EXPECT_EQ(conversion.suggestions.back(), "Consider using a type guard to validate the conversion");
  EXPECT_EQ((*issue_with(r, "typescript_import_type_errors", "TS1361").metadata)["import_name"], "Shape");
  EXPECT_EQ((*issue_with(r, "typescript_unknown_type_errors", "TS18046").metadata)["variable_name"], "e");
  EXPECT_EQ((*issue_with(r, "typescript_possibly_undefined_errors", "TS18047").metadata)["variable_name"], "p");
  // TS2532 speaks of an object without naming it, so there is no variable to extract, unlike the
  // TS18047 case above.
  EXPECT_TRUE((*issue_with(r, "typescript_possibly_undefined_errors", "TS2532").metadata)["variable_name"].is_null());
  EXPECT_EQ(issue_with(r, "typescript_spread_type_errors", "TS2698").suggestions.size(), 11u);
  EXPECT_EQ(metadata_text(issue_with(r, "typescript_export_conflicts", "TS2308")),
            R"({"error_code":"TS2308","issue_type":"export_conflict","member_name":"dup","module_name":"./barrel_a"})");
  EXPECT_EQ(issue_with(r, "typescript_unused_destructuring_errors", "TS6198").suggestions.size(), 8u);
}

// Needs neither node nor an installed compiler, so the parsers are checked on every machine that
// has the source tree.
TEST(TypeScriptDispatchRecorded, FixtureProject) {
  auto r =
      cq::dispatch_tool_warnings(shared_registry(), output_lines(halvo::test::read_file(kProject / "tsc_output.txt")));
  expect_fixture_issues(r);
}

TEST(TypeScriptDispatchLive, PinnedCompilerOnTheFixtureProject) {
  const fs::path tsc = kProject / "node_modules/typescript/bin/tsc";
  // A missing compiler skips the test instead of failing it; the recorded test still covers the
  // parsers.
  if (!fs::exists(tsc)) {
    GTEST_SKIP() << "the pinned TypeScript is not installed (" << tsc.string() << "): run scripts/install-deps";
  }
  halvo::process::SystemRunner runner;
  // Plain output is requested because the pretty form lays out positions differently and adds
  // source excerpts, which would not match the recorded text. With --noEmit the run writes no
  // JavaScript into the fixture folder, and "." resolves against cwd.
  halvo::process::Command cmd{
      .program = "node", .args = {tsc.string(), "-p", ".", "--noEmit", "--pretty", "false"}, .cwd = kProject};
  cmd.timeout = std::chrono::minutes(2);
  auto out = runner.run(cmd);
  // Fatal, because the lines below dereference out.
  ASSERT_THAT(out, IsOk());
  EXPECT_EQ(out->exit_code, 2) << out->describe() << "\n" << out->err;  // 2: errors were reported

  // The run matches the recorded copy, so the recorded tests read what the compiler prints.
  const std::string root = fs::canonical(kProject).string() + "/";
  // The canonical path is used since the compiler may print the folder with symbolic links
  // resolved. Both roots end in a slash, so <project folder>/src/a.ts turns into
  // /project/src/a.ts.
  const std::string output = halvo::text::replace_all(out->out, root, kRecordedRoot);
  // An exact text comparison, so a changed wording or line order shows up here even where the
  // parsers would still give the same issues.
  EXPECT_EQ(output, halvo::test::read_file(kProject / "tsc_output.txt"));
  // The temporary result lives until the call returns, which keeps the references taken inside it
  // valid.
  expect_fixture_issues(cq::dispatch_tool_warnings(shared_registry(), output_lines(output)));
}

}  // namespace
