// Release settings, statistics, notifications and the log file command.
#include <fstream>

#include <gtest/gtest.h>

#include "domains/admin/scripts/git/release/services/release_stats.h"
#include "platform/env/env.h"
#include "release_fixture.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::json;
namespace fs = std::filesystem;

// Checks the release commands around a release rather than the release itself: fixed settings,
// answers that nothing was sent or stopped, the log file, and counts taken from git history.
// Commands are called by name with JSON arguments and judged by the whole answer text, by single
// members of the answer, or by the error of a refused call. The fixture points the local data
// directory at a temporary folder, where the log test builds its log folder. The statistics depend
// on the working directory, so that test moves the process into a folder or repository before it
// asks. The parser of git's summary line is called directly and needs neither.
class ReleaseSettings : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  // The folder must be declared before the override, because members are built in order and the
  // override reads the folder's path. Destruction runs the other way, so the variable is restored
  // first.
  test::TempDir local{"halvo-local"};
  env::ScopedOverride local_dir{"HALVO_LOCAL_DATA_DIR", local.str()};
};

// Compared as text, so the order of the keys and the written nulls are part of what is checked.
constexpr std::string_view kDefaultConfig =
    R"({"release_type":"Patch","version":null,"commit_message":null,"tag_message":null,"branch_name":null,)"
    R"("push_to_remote":true,"create_github_release":false,"generate_changelog":true,"skip_validation":false})";

TEST_F(ReleaseSettings, ConfigIsFixed) {
  const std::string expected = R"({"success":true,"data":)" + std::string(kDefaultConfig) + R"(,"error":null})";
  EXPECT_EQ(ok("get_release_config"), expected);
  // Differs from the defaults in each member it shares with them and adds an unknown key. Saving
  // still answers success, and the next read gives the defaults again.
  json other = {{"release_type", "Major"}, {"push_to_remote", false}, {"create_github_release", true},
                {"generate_changelog", false}, {"skip_validation", true}, {"version", "9.0.0"}, {"extra", 1}};
  EXPECT_EQ(ok("save_release_config", {{"config", other}}), R"({"success":true,"data":null,"error":null})");
  EXPECT_EQ(ok("get_release_config"), expected);
  // Variant names are case-sensitive. The other members are missing here too, but the bad variant
  // is what gets reported.
  EXPECT_EQ(error("save_release_config", {{"config", {{"release_type", "minor"}}}}),
            "invalid args `config` for command `save_release_config`: unknown variant `minor`, expected one of "
            "`Patch`, `Minor`, `Major`, `PreRelease`, `Custom`");
  // A variant may also be written as a map from its name to null. The version, the messages and
  // the branch name are left out, which is accepted.
  EXPECT_TRUE(invoke("save_release_config", {{"config", {{"release_type", {{"Minor", nullptr}}}, {"push_to_remote", true},
                                                         {"create_github_release", true}, {"generate_changelog", true},
                                                         {"skip_validation", true}}}}));
}

TEST_F(ReleaseSettings, NothingIsSentOrStopped) {
  EXPECT_EQ(ok("abort_release"),
            R"({"success":true,"data":"No release was stopped: a running release always runs to its end","error":null})");
  EXPECT_EQ(envelope("send_email_notification", {{"subject", "s"}, {"body", "b"}})["data"],
            "Nothing was sent: email notifications are not set up");
  EXPECT_EQ(envelope("send_slack_notification", {{"message", "m"}})["data"],
            "Nothing was sent: Slack notifications are not set up");
  json checks = json::object();
  // One empty, passed result serves all six checks below; the command only has to be able to read
  // it.
  json result_value = {{"check_name", ""}, {"passed", true}, {"warnings", json::array()}, {"errors", json::array()},
                       {"suggestions", json::array()}, {"required_fixes", json::array()}};
  for (auto key : {"git_status", "version_validation", "dependency_checks", "test_results", "build_validation",
                   "changelog_validation"})
    checks[key] = result_value;
  checks["overall_passed"] = true;
  checks["total_warnings"] = 0;
  checks["total_errors"] = 0;
  json release = {{"success", true}, {"version", "1.0.0"}, {"tag_name", "v1.0.0"}, {"commit_hash", "h"},
                  {"branch_name", "main"}, {"validation_results", checks}, {"warnings", json::array()},
                  {"errors", json::array()}, {"release_time", 3}};
  EXPECT_EQ(envelope("send_release_notification", {{"releaseResult", release}})["data"],
            "Nothing was sent: release notifications are not set up");
  // The argument is read in full even though nothing would be sent, so one absent member is enough
  // for a refusal.
  release.erase("release_time");
  EXPECT_TRUE(error("send_release_notification", {{"releaseResult", release}}).ends_with("missing field `release_time`"));
  EXPECT_EQ(ok("log_to_console", {{"message", "x"}}), R"({"success":true,"data":null,"error":null})");
}

TEST_F(ReleaseSettings, LogFileOnlyInTheLogFolder) {
  const fs::path logs = local.path() / "Halvo" / "debug";
  fs::create_directories(logs);
  // The old text is longer than the message on purpose. Writing without truncating would leave
  // "shorth longer old content" instead of "short".
  std::ofstream(logs / "release.log") << "a much longer old content";
  EXPECT_EQ(ok("log_to_file", {{"message", "short"}, {"filePath", "release.log"}}),
            R"({"success":true,"data":null,"error":null})");
  EXPECT_EQ(test::read_file(logs / "release.log"), "short");
  // An absolute path is accepted when it lies inside the log folder, and an empty message is still
  // written.
  EXPECT_TRUE(envelope("log_to_file", {{"message", ""}, {"filePath", (logs / "empty.log").string()}})["success"].get<bool>());
  EXPECT_EQ(test::read_file(logs / "empty.log"), "");

  test::TempDir elsewhere;
  // From Halvo/debug, two steps up lead to the root of the local folder, which is why escape.log
  // is looked for there below. The empty path names no file at all.
  for (std::string path : {(elsewhere.path() / "x.log").string(), std::string("../../escape.log"), std::string("")}) {
    // A bad path does not make the shell refuse the call: the command answers with success false,
    // null data and an error text.
    auto e = envelope("log_to_file", {{"message", "m"}, {"filePath", path}});
    EXPECT_FALSE(e["success"].get<bool>()) << path;
    EXPECT_TRUE(e["data"].is_null());
    EXPECT_FALSE(e["error"].get<std::string>().empty());
  }
  EXPECT_FALSE(fs::exists(elsewhere.path() / "x.log"));
  EXPECT_FALSE(fs::exists(local.path() / "escape.log"));
  // The path stays under the log folder, but its parent folders do not exist, and the command
  // reports that as a failure.
  auto missing = envelope("log_to_file", {{"message", "m"}, {"filePath", "no/such/folder.log"}});
  EXPECT_FALSE(missing["success"].get<bool>());
}

TEST(ReleaseStatsSummary, ChangeSummaryLines) {
  struct Case {
    std::string stat;
    std::uint64_t files, added, deleted;
  };
  // The first row has a per-file line whose 3 must not be taken for a total. The others cover a
  // missing deletions part, which leaves 0, the singular words with a CRLF ending, counts that are
  // not unsigned numbers, and text without a summary.
  const Case cases[] = {
      {" a | 3 +\n 2 files changed, 10 insertions(+), 3 deletions(-)\n", 2, 10, 3},
      {" 3 files changed, 7 insertions(+)\n", 3, 7, 0},
      {" 1 file changed, 1 insertion(+), 1 deletion(-)\r\n", 1, 1, 1},
      {" x files changed, -2 insertions(+)\n", 0, 0, 0},
      {"nothing here\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The counts go into the struct passed in, so each row starts from a new one and nothing
    // carries over.
    ReleaseStats s;
    add_change_summary(c.stat, s);
    EXPECT_EQ(s.files_changed, c.files) << c.stat;
    EXPECT_EQ(s.lines_added, c.added) << c.stat;
    EXPECT_EQ(s.lines_deleted, c.deleted) << c.stat;
  }
}

TEST_F(ReleaseSettings, StatsOverARepository) {
  {
    // Outside a repository the command still succeeds, with zeros and an empty list. The inner
    // block ends before the sandbox starts, and it restores the working directory before the
    // folder object goes away.
    test::TempDir outside;
    ScopedCwd away(outside.path());
    EXPECT_EQ(ok("get_release_stats"),
              R"({"success":true,"data":{"total_commits":0,"files_changed":0,"lines_added":0,"lines_deleted":0,)"
              R"("contributors":[],"time_since_last_release":null},"error":null})");
  }
  GitSandbox repo;
  ScopedCwd cwd(repo.work());
  // Five and eight lines make the first commit worth 13 added lines.
  std::ofstream(repo.work() / "a.txt") << "1\n2\n3\n4\n5\n";
  std::ofstream(repo.work() / "b.txt") << "1\n2\n3\n4\n5\n6\n7\n8\n";
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "first"}, {}, GitSandbox::date(0));
  // a.txt keeps three lines, loses two and gains ten; b.txt loses its last. Together that is 10
  // insertions and 3 deletions.
  std::ofstream(repo.work() / "a.txt") << "1\n2\n3\n9\n9\n9\n9\n9\n9\n9\n9\n9\n9\n";
  std::ofstream(repo.work() / "b.txt") << "1\n2\n3\n4\n5\n6\n7\n";
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "second"}, {}, GitSandbox::date(86400 * 10));
  // Git's own summary is checked first, so a different diff shows up as a broken setup and not as
  // wrong statistics.
  auto shown = repo.git_ok({"show", "--stat", "--format="});
  ASSERT_NE(shown.find("2 files changed, 10 insertions(+), 3 deletions(-)"), std::string::npos) << shown;
  // The start may be a date. This one falls between the two commits, which are ten days apart, so
  // only the second is counted.
  auto stats = envelope("get_release_stats", {{"fromVersion", "2024-01-05"}})["data"];
  EXPECT_EQ(stats["total_commits"], 1);
  EXPECT_EQ(stats["files_changed"], 2);
  EXPECT_EQ(stats["lines_added"], 10);
  EXPECT_EQ(stats["lines_deleted"], 3);
  EXPECT_EQ(stats["contributors"], json::array({"Ada Tester"}));
  // A null start takes in the whole history: 13 lines from the first commit and 10 from the second
  // give 23.
  auto all = envelope("get_release_stats", {{"fromVersion", nullptr}})["data"];
  EXPECT_EQ(all["total_commits"], 2);
  EXPECT_EQ(all["lines_added"], 23);
}

}  // namespace
}  // namespace halvo::release
