// The code-quality commands through the dispatcher: real cargo on the fixture crate, the
// pinned tsc and ESLint on the front-end fixture, and fake tools on a PATH of their own
// for the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

#include "domains/admin/code_analysis/code_quality/commands.h"
#include "domains/admin/code_analysis/code_quality/parsers/backend.h"
#include "domains/admin/code_analysis/code_quality/parsers/frontend.h"
#include "domains/admin/code_analysis/code_quality/register.h"
#include "platform/env/env.h"
#include "support/json/json.h"
#include "support/text/text.h"
#include "testkit/command_harness.h"
#include "testkit/http_server.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "testkit_paths.h"
#include "testkit/outside.h"

namespace cq = halvo::code_quality;
namespace fs = std::filesystem;
using halvo::json::Value;
using halvo::test::ScopedEnv;
using halvo::test::TempDir;

namespace {

using halvo::test::HasError;
using halvo::test::IsOk;
using ::testing::HasSubstr;

const fs::path kFixtures = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures";

const cq::WarningParserRegistry& registry() {
  static const auto r = cq::register_warning_parsers();
  return r;
}

// The commands bound to a service over the given folders, called with their
// arguments as JSON text.
struct Commands {
  halvo::test::CommandHarness commands;
  std::shared_ptr<cq::CodeQualityService> service;

  Commands(std::string cargo, std::string backend_dir, std::string frontend_dir)
      : service(std::make_shared<cq::CodeQualityService>(
            std::make_shared<const cq::BackendAnalyzer>(halvo::test::process_outside(), std::move(cargo),
                                                        std::move(backend_dir)),
            std::make_shared<const cq::FrontendAnalyzer>(halvo::test::process_outside(), std::move(frontend_dir)))) {
    commands.bind([this](halvo::shell::Dispatcher& d) { cq::register_code_quality_commands(d, halvo::test::process_outside(), service); });
  }

  // The answer of a call that is to succeed, read by the JSON layer.
  Value call(const std::string& name, const std::string& args = "{}") {
    const std::string answer = commands.ok(name, *halvo::json::parse(args));
    if (answer.empty()) return {};
    auto v = halvo::json::parse(answer);
    EXPECT_TRUE(v.has_value()) << answer;
    return v ? *v : Value{};
  }
  halvo::Result<std::string> raw(const std::string& name, const std::string& args) {
    return commands.invoke(name, *halvo::json::parse(args));
  }
};

// An executable shell script.
fs::path script(const TempDir& dir, const std::string& rel, const std::string& body) {
  auto p = dir.write(rel, "#!/bin/sh\n" + body);
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

std::vector<std::string> tab_ids(const Value& tabs) {
  std::vector<std::string> ids;
  for (const auto& t : tabs) ids.push_back(t["id"]);
  return ids;
}

// Counts never rise along the list; equal counts go by title bytes.
void expect_sorted(const Value& tabs) {
  for (std::size_t i = 1; i < tabs.size(); ++i) {
    const auto& a = tabs[i - 1];
    const auto& b = tabs[i];
    EXPECT_TRUE(a["count"] > b["count"] ||
                (a["count"] == b["count"] && a["title"].get<std::string>() <= b["title"].get<std::string>()))
        << a["title"] << " before " << b["title"];
  }
}

const Value* tab(const Value& tabs, std::string_view id) {
  for (const auto& t : tabs)
    if (t["id"] == id) return &t;
  return nullptr;
}

TEST(OutputCutting, BlankOutputAndStreamIssues) {
  auto r = cq::dispatch_tool_warnings(registry(), cq::output_lines("\n\n"));
  EXPECT_EQ(halvo::json::to_text(r), R"({"build_duration":null,"tabs":[],"issue_count":0,"fixable_count":0})");

  // A warning line on standard output joins the dispatcher's `others` tab; the tab list is
  // sorted; the stream issue is not counted.
  const std::string out = "build.rs:12:7: warning: from the build script\nWarning: capital only\nwarning: loose\n";
  auto b = cq::parse_backend_output(registry(), registry().file_extractor(),
                                    "mystery line\n\nwarning: unused variable: `x`\n --> src/a.rs:1:5\n", out);
  EXPECT_EQ(b.total_warnings, 2u);
  ASSERT_EQ(b.tabs.size(), 2u);
  EXPECT_EQ(b.tabs[0].id, "others");  // 3 issues before the 1 of unused_variable
  ASSERT_EQ(b.tabs[0].count, 3u);
  const auto& stream = b.tabs[0].issues[1];
  EXPECT_EQ(stream.issue_type, "stdout_issue");
  EXPECT_EQ(stream.file, "build.rs");
  EXPECT_EQ(stream.line_number, 12u);
  EXPECT_EQ(stream.column, 7u);
  EXPECT_EQ(stream.full_text, out);
  EXPECT_EQ(b.tabs[0].issues[2].file, "stdout");
  EXPECT_FALSE(b.tabs[0].issues[2].line_number);
  EXPECT_EQ(b.tabs[0].issues[2].suggestions, std::vector<std::string>{"Review the stdout output"});
  // Every stream issue refers to the one copy of the output.
  EXPECT_EQ(std::string_view(*stream.full_text).data(), std::string_view(*b.tabs[0].issues[2].full_text).data());

  // The type checker's standard error counts only when its standard output is blank.
  auto t = cq::parse_tsc_output(registry(), registry().file_extractor(), "a.ts(1,2): error TS2304: Cannot find name 'x'.",
                                " \n\t\n");
  EXPECT_EQ(t.total_issues, 1u);
  EXPECT_TRUE(t.tool_report);
  t = cq::parse_tsc_output(registry(), registry().file_extractor(), "a.ts(1,2): error TS2304: Cannot find name 'x'.",
                           "x");
  EXPECT_EQ(t.total_issues, 1u);  // "x" became a catch-all issue; standard error was left alone
  EXPECT_EQ(t.tabs.at(0).id, "others");
}

TEST(CodeQualityCommands, UnknownCommandsAndParserSettings) {
  TempDir dir("halvo-cq");
  Commands c("cargo", dir.str(), dir.str());
  // An unknown command is quoted in `error` by its first 200 bytes, cut before a character;
  // the report's `command` keeps the whole text.
  std::string e_acute;
  for (int i = 0; i < 99; ++i) e_acute += "\u00e9";
  const std::string huge(10'000'000, 'y');
  struct Unknown {
    std::string command;
    std::string quoted;
  };
  const Unknown unknown[] = {
      {"cargo check", "cargo check"},
      {"Cargo-check", "Cargo-check"},
      {"", ""},
      {std::string(200, 'x'), std::string(200, 'x')},
      {"a" + e_acute + "\u00e9\u00e9", "a" + e_acute + "\u2026"},  // byte 200 begins the 100th é
      {huge, std::string(200, 'y') + "\u2026"},
  };
  // Answers of megabytes are compared without printing them.
  auto same = [](const std::string& got, const std::string& want) {
    if (want.size() < 1000) {
      EXPECT_EQ(got, want);
    } else {
      EXPECT_TRUE(got == want) << got.size() << " bytes, not " << want.size() << "; ends " << got.substr(got.size() - 300);
    }
  };
  for (const auto& u : unknown) {
    SCOPED_TRACE(u.command.substr(0, 20));
    auto r = c.call("run_backend_analysis", Value{{"command", u.command}}.dump());
    same(halvo::json::write(r),
         R"({"autoFixable":0,"command":)" + Value(u.command).dump() + R"(,"durationMs":0,"error":"Unknown backend command: )" +
             u.quoted + R"(","otherWarnings":false,"success":false,"totalErrors":0,"totalWarnings":0,"warningTabs":[]})");
    auto front = c.raw("run_frontend_analysis", Value{{"command", u.command}}.dump());
    ASSERT_THAT(front, IsOk());
    same(*front, R"({"success":false,"command":)" + Value(u.command).dump() +
                     R"(,"durationMs":0,"totalIssues":0,"issueTabs":[],"error":"Unknown frontend command: )" + u.quoted +
                     R"("})");
  }
  auto front = c.raw("run_frontend_analysis", R"({"command":"npx eslint"})");
  EXPECT_EQ(*front,
            R"({"success":false,"command":"npx eslint","durationMs":0,"totalIssues":0,"issueTabs":[],)"
            R"("error":"Unknown frontend command: npx eslint"})");
  EXPECT_FALSE(c.raw("run_backend_analysis", R"({"command":7})"));

  const std::string fresh =
      R"({"enabled_parsers":["unused_import","unused_variable","unused_function","typescript_errors","eslint_errors"],)"
      R"("max_issues_per_category":100,"include_suggestions":true,"include_full_text":true})";
  EXPECT_EQ(*c.raw("get_parser_config", "{}"), fresh);
  EXPECT_EQ(*c.raw("update_parser_config",
                   R"({"config":{"max_issues_per_category":4294967295,"enabled_parsers":[],"extra":1,)"
                   R"("include_suggestions":false,"include_full_text":false}})"),
            "null");
  const std::string saved =
      R"({"enabled_parsers":[],"max_issues_per_category":4294967295,"include_suggestions":false,"include_full_text":false})";
  EXPECT_EQ(*c.raw("get_parser_config", "{}"), saved);

  struct Bad {
    const char* config;
    const char* cause;
  };
  for (const auto& b : std::vector<Bad>{
           {R"({"enabled_parsers":[],"max_issues_per_category":1,"include_suggestions":true})",
            "missing field `include_full_text`"},
           {R"({"enabled_parsers":[],"max_issues_per_category":-1,"include_suggestions":true,"include_full_text":true})",
            "invalid value: integer `-1`, expected u32"},
           {R"([[],1,true])", "invalid length 3, expected struct ParserConfig with 4 elements"},
       }) {
    auto r = c.raw("update_parser_config", std::string(R"({"config":)") + b.config + "}");
    ASSERT_FALSE(r) << b.config;
    EXPECT_THAT(r, HasError(HasSubstr(b.cause)));
    EXPECT_EQ(*c.raw("get_parser_config", "{}"), saved);
  }
  EXPECT_EQ(*c.raw("update_parser_config", R"({"config":[["a"],0,true,false]})"), "null");
  EXPECT_EQ(*c.raw("get_parser_config", "{}"),
            R"({"enabled_parsers":["a"],"max_issues_per_category":0,"include_suggestions":true,"include_full_text":false})");
}

TEST(CodeQualityCommands, CargoCheckOnTheFixtureCrate) {
  halvo::process::SystemRunner runner;
  auto version = runner.run({.program = "cargo", .args = {"--version"}});
  if (!version || !version->success()) GTEST_SKIP() << "cargo is not installed";
  TempDir dir("halvo-cq-cargo");
  fs::copy(kFixtures / "rust_warnings/crate", dir / "crate", fs::copy_options::recursive);
  Commands c("cargo", (dir / "crate").string(), dir.str());

  auto r = c.call("run_backend_analysis", R"({"command":"cargo-check"})");
  EXPECT_EQ(r["success"], true) << r["error"];
  EXPECT_EQ(r["command"], "cargo-check");
  EXPECT_EQ(r["autoFixable"], 6);  // "run `cargo fix --bin ...` to apply 6 suggestions"
  EXPECT_EQ(r["totalErrors"], 0);
  EXPECT_EQ(r["error"], nullptr);
  ASSERT_FALSE(r["warningTabs"].empty());
  expect_sorted(r["warningTabs"]);
  EXPECT_EQ(r["warningTabs"][0]["id"], "ambiguous_glob_imports");  // the largest tab (4 issues)
  ASSERT_TRUE(tab(r["warningTabs"], "unused_import"));
  EXPECT_EQ((*tab(r["warningTabs"], "unused_import"))["title"], "Unused Imports");

  auto status = c.call("get_code_quality_status");
  EXPECT_EQ(status["backendAvailable"], true);
  EXPECT_EQ(status["cargoPath"], "cargo");
}

TEST(CodeQualityCommands, CargoFailures) {
  TempDir dir("halvo-cq-fake-cargo");
  {
    Commands c("/nonexistent", dir.str(), dir.str());
    for (const std::string sub : {"check", "clippy"}) {
      auto r = c.call("run_backend_analysis", Value{{"command", "cargo-" + sub}}.dump());
      EXPECT_EQ(r["success"], false);
      EXPECT_EQ(r["command"], "cargo-" + sub);
      EXPECT_EQ(r["warningTabs"], Value::array());
      EXPECT_TRUE(r["error"].get<std::string>().starts_with("IO error: Failed to run cargo " + sub + ": "))
          << r["error"];
    }
    auto status = c.call("get_code_quality_status");
    EXPECT_EQ(status["backendAvailable"], false);
    EXPECT_EQ(status["cargoPath"], "/nonexistent");
  }

  // A build that fails: exit 101, the whole standard error as the error, the error block
  // counted as an error and its warnings still in the tabs.
  const std::string err =
      "warning: unused variable: `x`\n --> src/main.rs:2:9\n\n"
      "error[E0425]: cannot find value `y` in this scope\n --> src/main.rs:3:5\n\n"
      "error: could not compile `demo` (bin \"demo\") due to 1 previous error\n";
  dir.write("stderr.txt", err);
  auto cargo = script(dir, "bin/cargo", "cat \"" + (dir / "stderr.txt").string() + "\" >&2\nexit 101\n");
  Commands c(cargo.string(), dir.str(), dir.str());
  auto r = c.call("run_backend_analysis", R"({"command":"cargo-check"})");
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["error"], err);
  EXPECT_EQ(r["totalErrors"], 1);
  EXPECT_EQ(r["totalWarnings"], 2);  // the unused variable and the closing "could not compile" block
  EXPECT_EQ(r["otherWarnings"], true);
  EXPECT_EQ(tab_ids(r["warningTabs"]), (std::vector<std::string>{"others", "unused_variable"}));
}

// A front-end project folder with fake tools; PATH holds only `bin` of the same folder.
struct FakeFront {
  TempDir dir{"halvo-cq-front"};
  ScopedEnv path{"PATH", (dir / "bin").string()};
  FakeFront() { fs::create_directories(dir / "bin"); }
};

TEST(FrontendRuns, WaysOfStartingTheTools) {
  const std::string diagnostic = "echo \"src/a.ts(3,5): error TS2304: Cannot find name 'x'.\"\nexit 2\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> tools;  // path below the project, script body
    bool success;
    std::string command;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {"only node_modules tsc", {{"node_modules/.bin/tsc", diagnostic}}, true, "node_modules tsc", ""},
      {"a stack trace and exit 1",
       {{"node_modules/.bin/tsc", "echo 'TypeError: x is not a function' >&2\necho '    at main (tsc.js:1:1)' >&2\nexit 1\n"}},
       false, "tsc", "IO error: Failed to run node_modules tsc: exit code 1: TypeError: x is not a function"},
      {"a broken launcher, then npx",
       {{"node_modules/.bin/tsc", "echo boom >&2\nexit 1\n"},
        {"bin/npx", "[ \"$1\" = --no-install ] || exit 9\n" + diagnostic}},
       true, "npx tsc", ""},
      {"a type checker without errors", {{"bin/tsc", "exit 0\n"}}, true, "local tsc", ""},
      {"a coloured failure",
       {{"node_modules/.bin/tsc", "printf '\\033[1;31mboom\\033[0m \\033]0;title\\007done\\n' >&2\nexit 1\n"}}, false,
       "tsc", "IO error: Failed to run node_modules tsc: exit code 1: boom done"},
      {"nothing installed", {}, false, "tsc", "IO error: Failed to run pnpm.cmd tsc: "},
  };
  for (const auto& k : cases) {
    FakeFront f;
    for (const auto& [rel, body] : k.tools) script(f.dir, rel, body);
    Commands c("cargo", f.dir.str(), f.dir.str());
    auto r = c.call("run_frontend_analysis", R"({"command":"tsc"})");
    EXPECT_EQ(r["success"], k.success) << k.name << ": " << r;
    EXPECT_EQ(r["command"], k.command) << k.name;
    if (k.success) {
      EXPECT_EQ(r["error"], nullptr) << k.name;
    } else {
      EXPECT_TRUE(r["error"].get<std::string>().starts_with(k.error_start)) << k.name << ": " << r["error"];
      EXPECT_EQ(r["issueTabs"], Value::array());
    }
  }

}

// Availability: the probes never download (npx gets --no-install), each tool is probed
// once, and a launcher only where no way that starts the tool itself answered.
TEST(FrontendRuns, AvailabilityProbes) {
  struct Case {
    const char* name;
    std::vector<std::string> tools;  // scripts that answer with exit code 0
    std::string answer;
    std::string npx_calls;
  };
  const std::string none = R"({"backendAvailable":false,"cargoPath":"/nonexistent",)";
  const std::vector<Case> cases = {
      {"nothing installed", {}, none + R"("eslintAvailable":false,"frontendAvailable":false,"tscAvailable":false})",
       "--no-install eslint --version\n--no-install tsc --version\n"},
      {"ESLint on PATH", {"bin/eslint"},
       none + R"("eslintAvailable":true,"frontendAvailable":true,"tscAvailable":false})", "--no-install tsc --version\n"},
      {"both in node_modules", {"node_modules/.bin/tsc", "node_modules/.bin/eslint"},
       none + R"("eslintAvailable":true,"frontendAvailable":true,"tscAvailable":true})", ""},
      {"tsc through pnpm, ESLint in node_modules", {"bin/pnpm", "node_modules/.bin/eslint"},
       none + R"("eslintAvailable":true,"frontendAvailable":true,"tscAvailable":true})", "--no-install tsc --version\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    FakeFront f;
    const auto calls = f.dir / "npx-calls";
    script(f.dir, "bin/npx", "echo \"$@\" >> \"" + calls.string() + "\"\nexit 1\n");
    for (const auto& t : k.tools) script(f.dir, t, "exit 0\n");
    Commands c("/nonexistent", f.dir.str(), f.dir.str());
    EXPECT_EQ(halvo::json::write(c.call("get_code_quality_status")), k.answer);
    // The two tools are probed at once: their npx lines may come in either order.
    auto lines = fs::exists(calls) ? halvo::test::read_file(calls) : std::string();
    auto sorted_lines = [](const std::string& text) {
      std::vector<std::string> v;
      for (auto line : halvo::text::lines(text)) v.emplace_back(line);
      std::sort(v.begin(), v.end());
      return v;
    };
    EXPECT_EQ(sorted_lines(lines), sorted_lines(k.npx_calls));
  }
}

// The three probes wait for their children side by side: each fake tool answers only once
// the other two have started (a barrier, bounded at a minute), so probes made one after
// the other would find nothing available.
TEST(FrontendRuns, StatusProbesRunAtOnce) {
  FakeFront f;
  ScopedEnv limit{"HALVO_CODE_QUALITY_PROBE_TIMEOUT_SECS", "120"};
  const std::string d = f.dir.str();
  const std::string barrier = "i=0\nwhile [ ! -e '" + d + "/in-cargo' ] || [ ! -e '" + d + "/in-tsc' ] || [ ! -e '" + d +
                              "/in-eslint' ]; do\n  i=$((i + 1)); [ $i -gt 1200 ] && exit 1\n  /bin/sleep 0.05\ndone\nexit 0\n";
  // PATH holds only the fake tools: the scripts use the shell's own commands and /bin/sleep.
  script(f.dir, "bin/cargo", ": > '" + d + "/in-cargo'\n" + barrier);
  script(f.dir, "bin/npx", ": > '" + d + "/in-'\"$2\"\n" + barrier);
  Commands c((f.dir / "bin/cargo").string(), d, d);
  EXPECT_EQ(halvo::json::write(c.call("get_code_quality_status")),
            R"({"backendAvailable":true,"cargoPath":")" + (f.dir / "bin/cargo").string() +
                R"(","eslintAvailable":true,"frontendAvailable":true,"tscAvailable":true})");
}

// A room given no service makes its own from what the room was built with: cargo named by
// its settings, the tools started through its runner within its settings' time limits.
TEST(CodeQualityCommands, TheRoomsOwnServiceUsesTheRoomsRunnerAndSettings) {
  halvo::process::FakeRunner runner([](const halvo::process::Command& c) -> halvo::Result<halvo::process::Outcome> {
    if (c.program == "/opt/room/cargo") return halvo::process::exited(0);
    return halvo::process::exited(1);
  });
  const halvo::test::FixedSettings settings{{"CARGO", "/opt/room/cargo"},
                                            {"HALVO_CODE_QUALITY_PROBE_TIMEOUT_SECS", "3"},
                                            {"HALVO_CODE_QUALITY_TIMEOUT_SECS", "60"}};
  halvo::test::CommandHarness commands{[&](halvo::shell::Dispatcher& d) {
    cq::register_code_quality_commands(d, halvo::test::process_outside().with_runner(runner).with_settings(settings));
  }};
  EXPECT_EQ(halvo::json::write(commands.ok_json("get_code_quality_status")),
            R"({"backendAvailable":true,"cargoPath":"/opt/room/cargo","eslintAvailable":false,)"
            R"("frontendAvailable":false,"tscAvailable":false})");
  const auto probes = runner.calls();
  ASSERT_EQ(probes.size(), 15u);  // cargo, and the seven ways of each front-end tool
  for (const auto& c : probes) EXPECT_EQ(c.timeout, std::optional(std::chrono::milliseconds(3000))) << c.program;

  auto report = commands.ok_json("run_backend_analysis", {{"command", "cargo-check"}});
  EXPECT_EQ(report["success"], true);
  EXPECT_EQ(report["command"], "cargo-check");
  const auto calls = runner.calls();
  ASSERT_EQ(calls.size(), 16u);
  EXPECT_EQ(calls.back().program, "/opt/room/cargo");
  EXPECT_EQ(calls.back().args, std::vector<std::string>{"check"});
  EXPECT_EQ(calls.back().timeout, std::optional(std::chrono::milliseconds(60000)));
}

// The real npx with an npm registry that records what reaches it: looking for a tool that
// is not installed asks the registry nothing.
TEST(FrontendRuns, AvailabilityAsksNoRegistry) {
  if (!halvo::process::find_program("npx", "/usr/bin:/bin")) GTEST_SKIP() << "npm is not installed";
  FakeFront f;
  halvo::test::ScopedEnv path{"PATH", (f.dir / "bin").string() + ":/usr/bin:/bin"};
  halvo::test::HttpServer registry;
  halvo::test::ScopedEnv to{"npm_config_registry", registry.base_url() + "/"};
  Commands c("/nonexistent", f.dir.str(), f.dir.str());
  auto status = c.call("get_code_quality_status");
  EXPECT_EQ(status["tscAvailable"], false);
  EXPECT_EQ(status["eslintAvailable"], false);
  EXPECT_TRUE(registry.requests().empty()) << registry.requests().size() << " requests, the first for "
                                           << registry.requests().at(0).path;
}

TEST(FrontendRuns, EslintReportReadAsJson) {
  FakeFront f;
  const std::string report =
      R"([{"filePath":"/p/src/a.js","messages":[{"ruleId":"eqeqeq","severity":2,"message":"Expected '==='.",)"
      R"("line":4,"column":12,"suggestions":[{"desc":"Use '===' instead of '=='."}]},)"
      R"({"ruleId":"prefer-const","severity":1,"message":"Use const.","line":2,"column":7,)"
      R"("fix":{"range":[32,57],"text":"const g = 1;"}}]},{"filePath":"/p/src/b.js","messages":[]}])";
  f.dir.write("report.json", report);
  script(f.dir, "node_modules/.bin/eslint", "/bin/cat \"" + (f.dir / "report.json").string() + "\"\nexit 1\n");
  Commands c("cargo", f.dir.str(), f.dir.str());
  auto r = c.call("run_frontend_analysis", R"({"command":"eslint"})");
  EXPECT_EQ(r["success"], true) << r;
  EXPECT_EQ(r["command"], "node_modules eslint");
  EXPECT_EQ(r["totalIssues"], 2);
  ASSERT_EQ(tab_ids(r["issueTabs"]), (std::vector<std::string>{"eslint_errors", "eslint_warnings"}));
  const auto& error = r["issueTabs"][0]["issues"][0];
  EXPECT_EQ(error["file"], "a.js");
  EXPECT_EQ(error["fullPath"], "/p/src/a.js");
  EXPECT_EQ(error["lineNumber"], 4);
  EXPECT_EQ(error["column"], 12);
  EXPECT_EQ(error["severity"], "Error");
  EXPECT_EQ(error["code"], "eqeqeq");
  EXPECT_EQ(error["suggestions"], Value::array({"Use '===' instead of '=='."}));
  const auto& warning = r["issueTabs"][1]["issues"][0];
  EXPECT_EQ(warning["fix"], (Value{{"range", {32, 57}}, {"text", "const g = 1;"}}));
  EXPECT_EQ(warning["severity"], "Warning");

  // An ESLint that cannot load its configuration prints no report: a failed run.
  script(f.dir, "node_modules/.bin/eslint", "echo 'Oops! Something went wrong! :(' >&2\nexit 2\n");
  r = c.call("run_frontend_analysis", R"({"command":"eslint"})");
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["command"], "eslint");
  EXPECT_EQ(r["error"], "IO error: Failed to run node_modules eslint: exit code 2: Oops! Something went wrong! :(");
}

// The pinned tools of the front-end fixture, on a copy of the project.
TEST(FrontendRuns, PinnedToolsOnTheFixtureProject) {
  const auto installed = kFixtures / "frontend_project/node_modules";
  if (!fs::exists(installed / ".bin/tsc") || !fs::exists(installed / ".bin/eslint"))
    GTEST_SKIP() << "scripts/install-deps has not installed the front-end fixture's tools";
  TempDir dir("halvo-cq-fixture");
  const auto project = dir / "front";
  fs::copy(kFixtures / "frontend_project", project, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
  fs::remove_all(project / "node_modules");
  fs::create_directory_symlink(installed, project / "node_modules");
  Commands c("cargo", (project / "back").string(), project.string());

  auto tsc = c.call("run_frontend_analysis", R"({"command":"tsc"})");
  EXPECT_EQ(tsc["success"], true) << tsc;
  EXPECT_EQ(tsc["command"], "node_modules tsc");
  ASSERT_TRUE(tab(tsc["issueTabs"], "typescript_type_errors")) << tsc;
  const auto& type_error = (*tab(tsc["issueTabs"], "typescript_type_errors"))["issues"][0];
  EXPECT_EQ(type_error["file"], "total.ts");
  EXPECT_EQ(type_error["lineNumber"], 2);

  auto eslint = c.call("run_frontend_analysis", R"({"command":"eslint"})");
  EXPECT_EQ(eslint["success"], true) << eslint;
  EXPECT_EQ(eslint["command"], "node_modules eslint");
  ASSERT_TRUE(tab(eslint["issueTabs"], "eslint_errors")) << eslint;
  std::vector<std::pair<std::string, int>> found;
  for (const auto& t : eslint["issueTabs"])
    for (const auto& i : t["issues"]) found.emplace_back(i["code"].get<std::string>() + "@" + i["file"].get<std::string>(), i["lineNumber"]);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, int>>{
                       {"no-unused-vars@greet.js", 3}, {"eqeqeq@greet.js", 4}, {"eslint@total.ts", 1},
                       {"prefer-const@greet.js", 2}}));

  // A project that asks for the coloured "pretty" form gives the same report, and no
  // escape code reaches the answer.
  {
    auto config = halvo::test::read_file(project / "tsconfig.json");
    auto at = config.find("\"strict\"");
    ASSERT_NE(at, std::string::npos);
    dir.write("front/tsconfig.json", std::string(config).insert(at, "\"pretty\": true,\n    "));
    halvo::test::ScopedEnv force{"FORCE_COLOR", "1"};
    auto raw = c.raw("run_frontend_analysis", R"({"command":"tsc"})");
    ASSERT_THAT(raw, IsOk());
    EXPECT_EQ(raw->find('\x1b'), std::string::npos) << *raw;
    auto pretty = halvo::json::parse(*raw).value();
    EXPECT_EQ(pretty["success"], true) << pretty;
    EXPECT_EQ(pretty["totalIssues"], tsc["totalIssues"]);
    EXPECT_EQ(tab_ids(pretty["issueTabs"]), tab_ids(tsc["issueTabs"]));
    dir.write("front/tsconfig.json", config);
  }

  auto full = c.call("run_full_analysis");  // no cargo project in `back`: the back end fails
  EXPECT_EQ(full["success"], false);
  EXPECT_EQ(full["error"], nullptr);
  EXPECT_EQ(full["command"], "full-analysis");
  EXPECT_EQ(full["auto_fixable"], 0);
  EXPECT_EQ(tab_ids(full["issue_tabs"]), tab_ids(tsc["issueTabs"]));
  EXPECT_EQ(full["total_issues"], tsc["totalIssues"]);
}

// The answer without what differs from run to run: every member whose name holds
// "uration" is 0, and each issue's random "id" is empty.
Value comparable(Value v) {
  if (v.is_object()) {
    for (auto& [key, member] : v.items()) {
      if (key.find("uration") != std::string::npos) member = 0;
      else if (key == "id" && member.is_string() && member.get<std::string>().size() == 36) member = "";
      else member = comparable(member);
    }
  } else if (v.is_array()) {
    for (auto& item : v) item = comparable(item);
  }
  return v;
}

// cargo and the front-end tools under a home folder whose settings make them talk to a
// person (cargo verbose, its progress bar and colour always, npm colour always,
// FORCE_COLOR=1) answer as under an empty one, on a crate that does not compile.
TEST(CodeQualityCommands, AnswersUnderTheUsersToolSettingsAreThoseOfAPlainHome) {
  halvo::process::SystemRunner runner;
  auto version = runner.run({.program = "cargo", .args = {"--version"}});
  if (!version || !version->success()) GTEST_SKIP() << "cargo is not installed";
  TempDir dir("halvo-cq-homes");
  dir.write("crate/Cargo.toml", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
  dir.write("crate/src/main.rs", "use std::fmt;\n\nfn main() {\n    let x: u32 = \"text\";\n}\n");
  const auto front = dir / "front";
  const auto installed = kFixtures / "frontend_project/node_modules";
  const bool front_tools = fs::exists(installed / ".bin/tsc") && fs::exists(installed / ".bin/eslint");
  if (front_tools) {
    fs::copy(kFixtures / "frontend_project", front, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
    fs::remove_all(front / "node_modules");
    fs::create_directory_symlink(installed, front / "node_modules");
  } else {
    fs::create_directories(front);
  }
  fs::create_directories(dir / "homes/plain/.cargo");
  dir.write("homes/user/.cargo/config.toml",
            "[term]\nverbose = true\ncolor = \"always\"\nhyperlinks = true\nprogress.when = \"always\"\n"
            "progress.width = 80\n");
  dir.write("homes/user/.npmrc", "color=always\nloglevel=verbose\n");
  Commands c("cargo", (dir / "crate").string(), front.string());

  // rustup finds its toolchains through the real home.
  const passwd* pw = ::getpwuid(::getuid());
  const auto rustup = halvo::env::get_non_empty("RUSTUP_HOME")
                          .value_or((fs::path(pw ? pw->pw_dir : "/root") / ".rustup").string());
  halvo::env::ScopedOverride rustup_home{"RUSTUP_HOME", rustup};
  std::vector<std::pair<std::string, std::string>> asks = {
      {"run_backend_analysis", R"({"command":"cargo-check"})"},
      {"run_backend_analysis", R"({"command":"cargo-clippy"})"},
      {"run_full_analysis", "{}"},
  };
  if (front_tools) {
    asks.emplace_back("run_frontend_analysis", R"({"command":"tsc"})");
    asks.emplace_back("run_frontend_analysis", R"({"command":"eslint"})");
  }
  const auto answers_under = [&](const fs::path& home, bool force_colour) {
    halvo::env::ScopedOverride home_var{"HOME", home.string()};
    halvo::env::ScopedOverride cargo_home{"CARGO_HOME", (home / ".cargo").string()};
    halvo::env::ScopedOverride xdg{"XDG_CONFIG_HOME", (home / ".config").string()};
    halvo::env::ScopedOverride force{"FORCE_COLOR", force_colour ? std::optional<std::string>("1") : std::nullopt};
    std::vector<Value> out;
    for (const auto& [name, args] : asks) out.push_back(comparable(c.call(name, args)));
    return out;
  };
  const auto plain = answers_under(dir / "homes/plain", false);
  const auto configured = answers_under(dir / "homes/user", true);
  for (std::size_t i = 0; i < asks.size(); ++i)
    EXPECT_EQ(halvo::json::write(configured[i]), halvo::json::write(plain[i])) << asks[i].first << " " << asks[i].second;

  // The plain answer: the unused import and the closing "could not compile" block, one error.
  const auto& check = plain[0];
  EXPECT_EQ(check["success"], false);
  EXPECT_EQ(check["totalErrors"], 1);
  EXPECT_EQ(check["totalWarnings"], 2);
  EXPECT_TRUE(check["error"].get<std::string>().starts_with("    Checking demo v0.1.0 (")) << check["error"];
}

}  // namespace
