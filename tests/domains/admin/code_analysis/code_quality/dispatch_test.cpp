// Dispatch of real compiler and clippy output of the fixture crate: recorded copies
// always, and a fresh run where the tools are installed.
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "dispatch_support.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "platform/process/process.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;
namespace fs = std::filesystem;
using halvo::json::Value;

namespace {

// Holds both the recorded outputs and the crate that run_cargo copies, so a change to the crate
// shifts the line numbers and counts expected below and calls for new recordings.
const fs::path kRustFixtures = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures/rust_warnings";

using halvo::code_quality::test::output_lines;
using halvo::code_quality::test::shared_registry;

// The map holds pointers into r.tabs, so r must outlive it and its tabs must not be moved or
// sorted meanwhile. The map itself may be a temporary.
std::map<std::string, const cq::IssueTab*> by_id(const cq::WarningDispatchResult& r) {
  std::map<std::string, const cq::IssueTab*> out;
  for (const auto& t : r.tabs) out[t.id] = &t;
  return out;
}

// Comparing this whole map finds a missing tab, an extra one and a wrong count in one step,
// whatever the order of the tabs.
std::map<std::string, std::uint32_t> counts(const cq::WarningDispatchResult& r) {
  std::map<std::string, std::uint32_t> out;
  for (const auto& t : r.tabs) out[t.id] = t.count;
  return out;
}

// What cargo check reports for the fixture crate, by tab.
const std::map<std::string, std::uint32_t> kCheckTabs = {
    {"ambiguous_glob_imports", 4},  // the head, the phase-out line, the "ambiguous because" and lint notes
    {"constant_never_used", 1},
    {"deprecated_function", 2},
    {"multiple_unused_associated_items", 1},
    {"multiple_unused_methods", 1},
    {"mutable_static_ref", 1},
    {"overlapping_range", 1},
    {"snake_case", 1},
    {"unexpected_cfg", 1},
    {"unnecessary_mut", 1},
    {"unnecessary_parens", 1},
    {"unreachable_pattern", 1},
    {"unused_assignment", 2},
    {"unused_associated_functions", 2},
    {"unused_associated_items", 1},
    {"unused_enum", 2},
    {"unused_function", 2},
    {"unused_import", 3},
    {"unused_macro", 1},
    {"unused_methods", 2},
    {"unused_static", 1},
    {"unused_struct", 1},
    {"unused_struct_fields", 3},
    {"unused_trait", 1},
    {"unused_type_alias", 1},
    {"unused_variable", 1},
    {"others", 1},  // cargo's closing note on code a future Rust will reject
};

// Works on a copy of the check tabs, since clippy reports those warnings as well: one tab is added
// and "others" grows from 1 to 2.
std::map<std::string, std::uint32_t> clippy_tabs() {
  auto t = kCheckTabs;
  t["needless_borrow"] = 1;
  t["others"] = 2;  // and clippy's "some ranges overlap", which no parser knows
  return t;
}

// Shared by the recorded and the live runs, so it checks nothing that changes from run to run. The
// indexes rely on issues keeping the order of the output within their tab. The return type has to
// be void, because ASSERT_TRUE leaves the function with a plain return.
void expect_rust_fixture_issues(const cq::WarningDispatchResult& r) {
  auto tabs = by_id(r);
  ASSERT_TRUE(tabs.count("multiple_unused_methods"));
  const auto& many = tabs.at("multiple_unused_methods")->issues.at(0);
  // Method names stay one string as the compiler lists them, "and" included, while the struct
  // fields further down become an array of names.
  EXPECT_EQ(halvo::json::write(*many.metadata), R"({"method_names":"m1, m2, m3, m4, m5, m6, and m7"})");
  EXPECT_EQ(many.actual_code, "99 |     pub fn m1(&self) {}");

  const auto& deprecated = tabs.at("deprecated_function")->issues.at(0);
  EXPECT_EQ(halvo::json::write(*deprecated.metadata),
            R"({"deprecation_reason":"Renamed to `newer`","function_name":"older"})");
  EXPECT_EQ(deprecated.suggestions, std::vector<std::string>{"Use 'newer' instead of the deprecated function"});
  // The file is the bare name; the directory survives only in the location, which also carries
  // line and column.
  EXPECT_EQ(deprecated.file, "main.rs");
  EXPECT_EQ(deprecated.location, "src/main.rs:30:17");

  const auto& imports = tabs.at("unused_import")->issues;
  EXPECT_EQ(imports.at(0).message, "Unused import: std::collections::HashMap");
  // Whether the code keeps its gutter depends on the kind of issue: here only the source text is
  // left, while the macro, static and method issues keep the "52 | " in front.
  EXPECT_EQ(imports.at(0).actual_code, "use std::collections::HashMap;");
  EXPECT_EQ(imports.at(1).message, "Unused imports: Read, Write");

  const auto& fields = tabs.at("unused_struct_fields")->issues;
  EXPECT_EQ(halvo::json::write(*fields.at(1).metadata), R"({"field_names":["left","right","middle"]})");
  EXPECT_EQ(fields.at(2).message, "Struct field are never read: value");

  const auto& snake = tabs.at("snake_case")->issues.at(0);
  EXPECT_EQ(snake.suggestions, std::vector<std::string>{"Convert to snake case: `my_var`"});
  EXPECT_EQ(snake.actual_code, "let myVar = 4;");

  const auto& mac = tabs.at("unused_macro")->issues.at(0);
  EXPECT_EQ(mac.actual_code, "52 | macro_rules! dbg_log {");
  const auto& stat = tabs.at("mutable_static_ref")->issues.at(0);
  EXPECT_EQ((*stat.metadata)["static_name"], "COUNTER");
  const auto& cfg = tabs.at("unexpected_cfg")->issues.at(0);
  EXPECT_EQ(cfg.suggestions, std::vector<std::string>{"consider adding `turbo` as a feature in `Cargo.toml`"});
  // A variant that is never constructed shares the tab of unused enums: its own name stands under
  // enum_name, and is_variant tells the two apart.
  EXPECT_EQ(halvo::json::write(*tabs.at("unused_enum")->issues.at(1).metadata),
            R"({"enum_name":"Idle","is_variant":true})");
  EXPECT_EQ(tabs.at("unused_static")->issues.at(0).actual_code, "42 | static GREETING: &str = \"hello\";");
  // Only the presence is checked, as a live build takes a different time on each run; the recorded
  // check test compares the exact 0.16.
  EXPECT_TRUE(r.build_duration.has_value());

  halvo::code_quality::test::expect_issues_written_in_record_order(r);
}

TEST(DispatchRecordedOutput, CargoCheck) {
  auto r = cq::dispatch_tool_warnings(shared_registry(),
                                      output_lines(halvo::test::read_file(kRustFixtures / "cargo_check.txt")));
  EXPECT_EQ(counts(r), kCheckTabs);
  EXPECT_EQ(r.fixable_count, 6u);
  EXPECT_EQ(r.build_duration, 0.16);
  expect_rust_fixture_issues(r);
}

TEST(DispatchRecordedOutput, CargoClippy) {
  auto r = cq::dispatch_tool_warnings(shared_registry(),
                                      output_lines(halvo::test::read_file(kRustFixtures / "cargo_clippy.txt")));
  EXPECT_EQ(counts(r), clippy_tabs());
  EXPECT_EQ(r.fixable_count, 7u);  // "run `cargo clippy --fix …` to apply 7 suggestions"
  expect_rust_fixture_issues(r);
  // The map is gone after this statement, but the reference stays good because it points into r.
  const auto& borrow = by_id(r).at("needless_borrow")->issues.at(0);
  EXPECT_EQ(borrow.actual_code, "36 |     println!(\"{}\", measure(&&text));");
  EXPECT_EQ(borrow.suggestions,
            (std::vector<std::string>{"Change to: &text", "Remove unnecessary borrow operator (&)"}));
}

// Runs a cargo subcommand on a fresh copy of the fixture crate; nullopt when the
// tool is not installed here.
std::optional<std::string> run_cargo(const std::vector<std::string>& args) {
  // The tool is probed before anything is copied, so a machine without it leaves at once. args
  // must not be empty, as its first entry picks the probe.
  halvo::process::SystemRunner runner;
  // "cargo --version" for cargo's own commands, "cargo clippy --version" for the linter.
  halvo::process::Command probe{.program = "cargo", .args = {"--version"}};
  // Put in front, this gives "clippy --version", which fails when cargo is there but the linter is
  // not.
  if (args.at(0) == "clippy") probe.args.insert(probe.args.begin(), "clippy");
  auto version = runner.run(probe);
  if (!version || !version->success()) return std::nullopt;

  // Cargo writes its lock file and build products next to the crate, so it works on a copy and the
  // source tree stays as it was.
  halvo::test::TempDir dir("halvo-rust-fixture");
  fs::copy(kRustFixtures / "crate", dir / "crate", fs::copy_options::recursive);
  halvo::process::Command cmd{.program = "cargo", .args = args, .cwd = dir / "crate"};
  // Appended after the subcommand. Without colour codes the parsers see the same plain text as in
  // the recordings, and offline keeps the result independent of the network.
  cmd.args.insert(cmd.args.end(), {"--offline", "--color", "never"});
  // Overrides a target directory set in the caller's environment, so the build starts from an
  // empty one and shares nothing with other builds.
  cmd.env_set["CARGO_TARGET_DIR"] = (dir / "target").string();
  cmd.env_set["CARGO_TERM_COLOR"] = "never";
  cmd.timeout = std::chrono::minutes(5);
  auto out = runner.run(cmd);
  if (!out) return std::nullopt;
  // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal form. A
  // failed build marks the test as failed, shows cargo's text and still hands that text on.
  EXPECT_TRUE(out->success()) << out->err;
  return out->err;  // cargo writes diagnostics to standard error
}

TEST(DispatchLiveOutput, CargoCheckOnTheFixtureCrate) {
  auto output = run_cargo({"check"});
  if (!output) GTEST_SKIP() << "cargo is not installed";
  auto r = cq::dispatch_tool_warnings(shared_registry(), output_lines(*output));
  // Held to the same numbers as the recording, so a toolchain that reports other warnings fails
  // here.
  EXPECT_EQ(counts(r), kCheckTabs);
  EXPECT_EQ(r.fixable_count, 6u);
  expect_rust_fixture_issues(r);
}

TEST(DispatchLiveOutput, CargoClippyOnTheFixtureCrate) {
  auto output = run_cargo({"clippy"});
  if (!output) GTEST_SKIP() << "cargo clippy is not installed";
  auto r = cq::dispatch_tool_warnings(shared_registry(), output_lines(*output));
  EXPECT_EQ(counts(r), clippy_tabs());
  EXPECT_EQ(r.fixable_count, 7u);
  expect_rust_fixture_issues(r);
}

TEST(Dispatch, BlocksSummariesAndCatchAll) {
  auto r = cq::dispatch_tool_warnings(shared_registry(), {});
  EXPECT_TRUE(r.tabs.empty());
  EXPECT_EQ(r.issue_count, 0u);
  EXPECT_FALSE(r.build_duration);
  // Lines of blanks alone only separate blocks; they never form one, so no catch-all issue
  // appears.
  r = cq::dispatch_tool_warnings(shared_registry(), {"", " \t ", ""});
  EXPECT_TRUE(r.tabs.empty());

  // Five blocks: two tallies, the Finished line and two texts that no parser knows. The line of
  // two spaces parts "mystery" from the odd block just as an empty line would.
  r = cq::dispatch_tool_warnings(shared_registry(),
                                 {"warning: generated 3 warnings (run `cargo fix` to apply 2 suggestions)", "",
                                  "something odd happened", "  --> src/odd.rs:4:2", "  ", "mystery", "",
                                  "warning: generated 1 warning (run `cargo fix` to apply 1 suggestion)",
                                  "    Finished `release` profile [optimized] target(s) in 1.5s"});
  // The last tally wins: 2 and then 1 gives 1, neither the sum 3 nor the larger 2.
  EXPECT_EQ(r.fixable_count, 1u);
  EXPECT_EQ(r.build_duration, 1.5);
  // The tallies and the Finished line count as handled, so they leave no issue of their own and
  // only the catch-all tab remains.
  ASSERT_EQ(r.tabs.size(), 1u);
  const auto& others = r.tabs[0];
  EXPECT_EQ(others.id, "others");
  EXPECT_EQ(others.title, "Other Warnings");
  EXPECT_EQ(others.icon, "⚠️");
  ASSERT_EQ(others.count, 2u);
  const auto& odd = others.issues[0];
  EXPECT_EQ(odd.message, "something odd happened");
  EXPECT_EQ(odd.file, "odd.rs");
  EXPECT_EQ(odd.line_number, 4u);
  EXPECT_EQ(odd.full_text, "something odd happened\n  --> src/odd.rs:4:2");
  EXPECT_EQ(odd.suggestions, std::vector<std::string>{"Review the warning details"});
  // The block "mystery" holds no location line, so the file falls back to a fixed word and the
  // line number stays empty.
  EXPECT_EQ(others.issues[1].file, "unknown");
  EXPECT_FALSE(others.issues[1].line_number);
  // The whole location the block holds; nothing that only a parser reads.
  EXPECT_EQ(odd.full_path, "src/odd.rs");
  EXPECT_EQ(odd.directory, "src");
  EXPECT_EQ(odd.file_extension, "rs");
  EXPECT_EQ(odd.location, "src/odd.rs:4:2");
  EXPECT_FALSE(odd.actual_code || odd.raw_line || odd.metadata);
  EXPECT_FALSE(others.issues[1].full_path || others.issues[1].location);

  // A type-checker head opens a block of its own; its continuation joins it.
  r = cq::dispatch_tool_warnings(shared_registry(), {"a.ts(1,2): error TS1: x", "  more", "b.ts(1,2): error TS2: y"});
  ASSERT_EQ(r.tabs.size(), 1u);
  // Three lines give two issues: the second head closes the first block without a blank line
  // between them, and "  more" is no issue of its own.
  EXPECT_EQ(r.tabs[0].count, 2u);
  EXPECT_EQ(r.tabs[0].issues[0].full_text, "a.ts(1,2): error TS1: x\n  more");
}

TEST(IssueJson, KeysInRecordOrderAndSortedMetadata) {
  auto r = cq::dispatch_tool_warnings(shared_registry(), {"warning: unused variable: `count`", " --> src/locals.rs:3:9",
                                                          "  |", "3 |     let count = 3;"});
  ASSERT_EQ(r.tabs.size(), 1u);
  // A copy, so that the id and metadata can be replaced by fixed values and the whole text
  // compared.
  auto issue = r.tabs[0].issues.at(0);
  issue.id = "00000000-0000-4000-8000-000000000000";
  // Keys are given out of order on both levels; the text must show alpha before zeta and, inside
  // alpha, b before y.
  issue.metadata = Value{{"zeta", 1}, {"alpha", Value{{"y", 1}, {"b", 2}}}};
  // The raw strings need the j delimiter because the suggestion contains a closing bracket
  // followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(
      halvo::json::to_text(issue),
      R"j({"id":"00000000-0000-4000-8000-000000000000","issueType":"unused_variable","category":"unused_variable",)j"
      R"j("code":"unused_variables","message":"Unused variable: count","file":"locals.rs","lineNumber":3,)j"
      R"j("line":3,"column":9,"severity":"Warning","actualCode":"let count = 3;",)j"
      R"j("suggestions":["Remove the unused variable: count or prefix with underscore (_count)"],)j"
      R"j("fullText":null,"rule":"unused_variables","fix":null,"fullPath":"src/locals.rs",)j"
      R"j("directory":"src","fileExtension":"rs","location":"src/locals.rs:3:9","rawLine":"3",)j"
      R"j("metadata":{"alpha":{"b":2,"y":1},"zeta":1}})j");

  // An issue with almost nothing set still writes its keys: empty numbers become null, not left
  // out, and an empty suggestion list becomes [].
  cq::CodeIssue bare;
  bare.fix = cq::CodeFix{{4, 9}, "x"};
  auto text = halvo::json::to_text(bare);
  EXPECT_NE(text.find(R"("lineNumber":null,"line":null,"column":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("suggestions":[])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("fix":{"range":[4,9],"text":"x"})"), std::string::npos) << text;
}

// Both ties are given so that bytes decide. At count 3 "Unused Struct Fields" precedes "Unused
// Structs", as a space sorts below "s". At count 1 "TypeScript" precedes "Typescript", as "S"
// sorts below "s"; ignoring case would put "Universal" first.
TEST(IssueTabs, SortedByCountThenTitleBytes) {
  std::vector<cq::IssueTab> tabs = {
      {"unused_struct", "Unused Structs", "", 3, {}},
      {"five", "Five", "", 5, {}},
      {"unused_struct_fields", "Unused Struct Fields", "", 3, {}},
      {"typescript_universal", cq::tab_title("typescript_universal"), "", 1, {}},
      {"typescript_unused_imports", "TypeScript Unused Imports", "", 1, {}},
  };
  cq::sort_tabs(tabs);
  std::vector<std::string> ids;
  for (const auto& t : tabs) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"five", "unused_struct_fields", "unused_struct", "typescript_unused_imports",
                                           "typescript_universal"}));
  EXPECT_EQ(cq::tab_title("typescript_universal"), "Typescript Universal");
  // A kind without a title of its own gets one from its id: a run of underscores gives a single
  // space, and the first letter of each word is raised even outside ASCII.
  EXPECT_EQ(cq::tab_title("new__kind_élan"), "New Kind Élan");
  EXPECT_EQ(cq::tab_icon("new_kind"), "❓");
  // The plural cannot come from the id by that rule, so this kind has a set title.
  EXPECT_EQ(cq::tab_title("unused_type_alias"), "Unused Type Aliases");
}

}  // namespace
