// Dispatch of short excerpts of what cargo check and cargo clippy print for two public
// crates (tests/fixtures/rust_warnings/real), each beside what the same run with
// `--message-format json` reports: every diagnostic of cargo's JSON is one issue at its
// whole path, told by its own head line, and cargo's own lines between the messages
// (summaries, progress, the closing line) neither hide one nor make one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dispatch_support.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;
namespace fs = std::filesystem;

namespace {

const fs::path kExcerpts = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures/rust_warnings/real";

struct Excerpt {
  const char* file;
  std::size_t json_count;           // cargo's JSON diagnostics among the excerpt's lines
  std::vector<std::string> places;  // theirs in that JSON, "path:line:column", in output order
  std::size_t unlocated;            // cargo's own lines that point at no source line
  std::uint32_t fixable;            // from the excerpt's summary line, if any
};

const Excerpt kExcerptsTable[] = {
    // The output's first line is cargo's "Checking …".
    {"ripgrep13_clippy_first_crate.txt", 1, {"crates/matcher/src/lib.rs:264:40"}, 0, 0},
    // A crate's summary (with its count of suggestions) and the next crate's "Checking",
    // then a warning no parser knows.
    {"ripgrep13_clippy_after_fixable_summary.txt",
     2,
     {"crates/globset/src/glob.rs:8:1", "crates/globset/src/glob.rs:66:37"},
     0,
     6},
    {"ripgrep13_clippy_after_summary_and_checking.txt",
     2,
     {"crates/searcher/src/lines.rs:6:1", "crates/searcher/src/lines.rs:26:13"},
     0,
     35},
    // A summary right before the build script's seven, and the build script's summary
    // without a count before the next crate's first warning.
    {"ripgrep13_clippy_build_script.txt",
     10,
     {"crates/searcher/src/sink.rs:561:35", "crates/core/app.rs:116:13", "crates/core/app.rs:121:13",
      "build.rs:55:15", "build.rs:92:19", "build.rs:133:19", "build.rs:155:39", "build.rs:238:5",
      "crates/printer/src/counter.rs:16:25", "crates/printer/src/json.rs:470:13"},
     0,
     34},
    // A summary without a count, then the closing "error: could not compile …".
    {"ripgrep13_clippy_failed_crate.txt", 1, {"crates/printer/src/util.rs:372:9"}, 0, 0},
    // Two summaries in a row before a warning.
    {"ripgrep13_check_two_summaries.txt", 2, {"crates/core/args.rs:14:7", "crates/core/args.rs:502:11"}, 0, 0},
    // cargo's warning about the crate's configuration file, then the first compiler warning.
    {"tokio1241_check_cargo_warning_first.txt", 1, {"tokio/src/lib.rs:21:13"}, 1, 0},
    {"tokio1241_clippy_cargo_warnings_first.txt", 1, {"tokio/src/lib.rs:21:13"}, 2, 0},
    // Files of the same name in different folders.
    {"tokio1241_check_mod_rs.txt",
     4,
     {"tokio/src/future/mod.rs:9:9", "tokio/src/macros/cfg.rs:526:23", "tokio/src/loom/mod.rs:6:21",
      "tokio/src/loom/mod.rs:8:21"},
     0,
     0},
};

TEST(DispatchRecordedCrates, EveryDiagnosticOfCargosJsonIsAnIssueAtItsWholePath) {
  for (const auto& c : kExcerptsTable) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(c.places.size(), c.json_count);
    const auto r = cq::dispatch_tool_output(cq::test::shared_registry(), halvo::test::read_file(kExcerpts / c.file));
    std::vector<std::string> located;
    std::size_t unlocated = 0;
    for (const auto& tab : r.tabs)
      for (const auto& issue : tab.issues) {
        const std::string text = issue.full_text ? std::string(std::string_view(*issue.full_text)) : "";
        EXPECT_EQ(text.find("generated"), std::string::npos) << text;
        EXPECT_EQ(text.find("    Checking "), std::string::npos) << text;
        if (!issue.line_number) {
          ++unlocated;
          continue;
        }
        located.push_back(issue.full_path.value_or("(no path) " + issue.file.value_or("")) + ":" +
                          std::to_string(*issue.line_number) + ":" + std::to_string(issue.column.value_or(0)));
        if (tab.id == "others") {
          // Told by its head line, in a block of its own.
          const std::string message = issue.message.value_or("");
          EXPECT_TRUE(message.starts_with("warning: ") || message.starts_with("error")) << message;
          EXPECT_TRUE(text.starts_with(message)) << text;
          EXPECT_EQ(issue.location, located.back());
        }
      }
    auto want = c.places;
    std::sort(want.begin(), want.end());
    std::sort(located.begin(), located.end());
    EXPECT_EQ(located, want);
    EXPECT_EQ(unlocated, c.unlocated);
    EXPECT_EQ(r.issue_count, c.json_count + c.unlocated);
    EXPECT_EQ(r.fixable_count, c.fixable);
    cq::test::expect_issues_written_in_record_order(r);
  }
}

}  // namespace
