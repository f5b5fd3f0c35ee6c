// Release settings, statistics, notifications and the log file command.
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/release_stats.h"
#include "platform/env/env.h"
#include "support/text/text.h"
#include "release_fixture.h"
#include "testkit/fifo.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

// Drives the release commands by name and checks the JSON envelope they answer with: success, data
// and error. The fixture points the local data folder at a temporary one, so the log file tests
// work inside it. The statistics tests build a throwaway git repository, make it the current
// folder because the command works on that folder, and compare the answer with figures taken from
// git itself. Two helpers at namespace level recompute the statistics with one `git show` per
// commit, as an independent check on the one-pass reader.
class ReleaseSettings : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  test::TempDir local{"halvo-local"};
  // Must stay below `local`: members are initialised in declaration order and this one reads the
  // folder's path. Destruction runs the other way round, so the override ends before the folder
  // object goes.
  env::ScopedOverride local_dir{"HALVO_LOCAL_DATA_DIR", local.str()};
};

// Compared as text, so the order of the keys counts as well as their values.
constexpr std::string_view kDefaultConfig =
    R"({"release_type":"Patch","version":null,"commit_message":null,"tag_message":null,"branch_name":null,)"
    R"("push_to_remote":true,"create_github_release":false,"generate_changelog":true,"skip_validation":false})";

// Saving succeeds but changes nothing: the same text is expected before and after a save with
// other values.
TEST_F(ReleaseSettings, ConfigIsFixed) {
  const std::string expected = R"({"success":true,"data":)" + std::string(kDefaultConfig) + R"(,"error":null})";
  EXPECT_EQ(commands.ok("get_release_config"), expected);
  // Leaves out the message and branch fields and adds an unknown key, `extra`; both are accepted.
  Json other = {{"release_type", "Major"}, {"push_to_remote", false}, {"create_github_release", true},
                {"generate_changelog", false}, {"skip_validation", true}, {"version", "9.0.0"}, {"extra", 1}};
  EXPECT_EQ(commands.ok("save_release_config", {{"config", other}}), R"({"success":true,"data":null,"error":null})");
  EXPECT_EQ(commands.ok("get_release_config"), expected);
  // The argument is decoded even though its values are not kept, so a lower-case variant is
  // refused before the command runs and the answer is a command error, not an envelope.
  EXPECT_EQ(commands.error("save_release_config", {{"config", {{"release_type", "minor"}}}}),
            "invalid args `config` for command `save_release_config`: unknown variant `minor`, expected one of "
            "`Patch`, `Minor`, `Major`, `PreRelease`, `Custom`");
  // A variant may also be written as an object with the variant's name as key and null as value.
  EXPECT_TRUE(commands.invoke("save_release_config", {{"config",
                                                       {{"release_type", {{"Minor", nullptr}}},
                                                        {"push_to_remote", true},
                                                        {"create_github_release", true},
                                                        {"generate_changelog", true},
                                                        {"skip_validation", true}}}}));
}

// These commands report success while their data says that nothing was done, so a caller has to
// read the text to know.
TEST_F(ReleaseSettings, NothingIsSentOrStopped) {
  EXPECT_EQ(
      commands.ok("abort_release"),
      R"({"success":true,"data":"No release was stopped: a running release always runs to its end","error":null})");
  EXPECT_EQ(commands.ok_json("send_email_notification", {{"subject", "s"}, {"body", "b"}})["data"],
            "Nothing was sent: email notifications are not set up");
  EXPECT_EQ(commands.ok_json("send_slack_notification", {{"message", "m"}})["data"],
            "Nothing was sent: Slack notifications are not set up");
  Json checks = Json::object();
  // One check result, reused below under six keys to build a complete `validation_results`.
  Json result_value = {{"check_name", ""}, {"passed", true}, {"warnings", Json::array()}, {"errors", Json::array()},
                       {"suggestions", Json::array()}, {"required_fixes", Json::array()}};
  for (auto key : {"git_status", "version_validation", "dependency_checks", "test_results", "build_validation",
                   "changelog_validation"})
    checks[key] = result_value;
  checks["overall_passed"] = true;
  checks["total_warnings"] = 0;
  checks["total_errors"] = 0;
  Json release = {{"success", true}, {"version", "1.0.0"}, {"tag_name", "v1.0.0"}, {"commit_hash", "h"},
                  {"branch_name", "main"}, {"validation_results", checks}, {"warnings", Json::array()},
                  {"errors", Json::array()}, {"release_time", 3}};
  EXPECT_EQ(commands.ok_json("send_release_notification", {{"releaseResult", release}})["data"],
            "Nothing was sent: release notifications are not set up");
  release.erase("release_time");
  // The release result is decoded in full although nothing is sent: without `release_time` the
  // call is refused.
  EXPECT_TRUE(commands.error("send_release_notification", {{"releaseResult", release}})
                  .ends_with("missing field `release_time`"));
  EXPECT_EQ(commands.ok("log_to_console", {{"message", "x"}}), R"({"success":true,"data":null,"error":null})");
}

TEST_F(ReleaseSettings, LogFileOnlyInTheLogFolder) {
  const fs::path logs = local.path() / "Halvo" / "debug";
  fs::create_directories(logs);
  // Longer than the new message on purpose: a write that did not truncate would leave the tail of
  // the old text behind "short". The temporary stream closes at the end of the statement, before
  // the command runs.
  std::ofstream(logs / "release.log") << "a much longer old content";
  EXPECT_EQ(commands.ok("log_to_file", {{"message", "short"}, {"filePath", "release.log"}}),
            R"({"success":true,"data":null,"error":null})");
  EXPECT_EQ(test::read_file(logs / "release.log"), "short");
  // An absolute path is accepted when it lies in the log folder, and an empty message is a valid
  // one.
  EXPECT_TRUE(commands.ok_json("log_to_file", {{"message", ""}, {"filePath", (logs / "empty.log").string()}})["success"]
                  .get<bool>());
  EXPECT_EQ(test::read_file(logs / "empty.log"), "");

  test::TempDir elsewhere;
  // Three refused paths: an absolute one elsewhere, a relative one that climbs out, and an empty
  // one. From Halvo/debug, "../../escape.log" would land directly in the local data folder, which
  // is where the check after the loop looks for it.
  for (std::string path : {(elsewhere.path() / "x.log").string(), std::string("../../escape.log"), std::string("")}) {
    // A refused path is reported inside the envelope, so `ok_json` is the right call here rather
    // than `error`.
    auto e = commands.ok_json("log_to_file", {{"message", "m"}, {"filePath", path}});
    EXPECT_FALSE(e["success"].get<bool>()) << path;
    EXPECT_TRUE(e["data"].is_null());
    EXPECT_FALSE(e["error"].get<std::string>().empty());
  }
  EXPECT_FALSE(fs::exists(elsewhere.path() / "x.log"));
  EXPECT_FALSE(fs::exists(local.path() / "escape.log"));
  // The parent folders do not exist, and the command fails instead of making them.
  auto missing = commands.ok_json("log_to_file", {{"message", "m"}, {"filePath", "no/such/folder.log"}});
  EXPECT_FALSE(missing["success"].get<bool>());
}

TEST(ReleaseStatsSummary, FileCountLines) {
  struct Case {
    std::string numstat;
    std::uint64_t files, added, deleted;
  };
  // Rows of `git log --numstat`: added, deleted and path, separated by tabs. Blank lines and lines
  // without that shape count nothing. A row with unreadable numbers still counts as a file with no
  // lines, as binary files do with their dashes: the fourth case gives 2 files, 0+2 added and 0+1
  // deleted. The rename with a CRLF ending is one file.
  const Case cases[] = {
      {"10\t3\ta.txt\n0\t0\tb.txt\n", 2, 10, 3},
      {"\n7\t0\tdir/x y.txt\n", 1, 7, 0},
      {"1\t1\told.txt => new.txt\r\n", 1, 1, 1},
      {"-\t-\tblob.bin\n2\t1\t\"tab\\there\"\n", 2, 2, 1},
      {"x\t-2\tpath\n", 1, 0, 0},
      {"nothing here\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A new struct per case keeps the sums of one row out of the next.
    ReleaseStats s;
    add_file_counts(c.numstat, s);
    EXPECT_EQ(s.files_changed, c.files) << c.numstat;
    EXPECT_EQ(s.lines_added, c.added) << c.numstat;
    EXPECT_EQ(s.lines_deleted, c.deleted) << c.numstat;
  }
}

TEST_F(ReleaseSettings, StatsOverARepository) {
  {
    // Outside a repository the command succeeds with zeros and an empty list rather than failing.
    // The block ends the stay in this folder before the repository below is entered.
    test::TempDir outside;
    ScopedCwd away(outside.path());
    EXPECT_EQ(commands.ok("get_release_stats"),
              R"({"success":true,"data":{"total_commits":0,"files_changed":0,"lines_added":0,"lines_deleted":0,)"
              R"("contributors":[],"time_since_last_release":null},"error":null})");
  }
  GitSandbox repo;
  ScopedCwd cwd(repo.work());
  // The first commit adds 5 + 8 = 13 lines. The second replaces the last two lines of a.txt with
  // ten new ones and drops the last line of b.txt: 10 added, 2 + 1 = 3 deleted.
  std::ofstream(repo.work() / "a.txt") << "1\n2\n3\n4\n5\n";
  std::ofstream(repo.work() / "b.txt") << "1\n2\n3\n4\n5\n6\n7\n8\n";
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "first"}, {}, GitSandbox::date(0));
  std::ofstream(repo.work() / "a.txt") << "1\n2\n3\n9\n9\n9\n9\n9\n9\n9\n9\n9\n9\n";
  std::ofstream(repo.work() / "b.txt") << "1\n2\n3\n4\n5\n6\n7\n";
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "second"}, {}, GitSandbox::date(86400 * 10));
  auto shown = repo.git_ok({"show", "--stat", "--format="});
  // Checks the repository itself first, so a later mismatch points at the command and not at the
  // test data.
  ASSERT_NE(shown.find("2 files changed, 10 insertions(+), 3 deletions(-)"), std::string::npos) << shown;
  // The date falls between the two commits, so the second alone is counted.
  auto stats = commands.ok_json("get_release_stats", {{"fromVersion", "2024-01-05"}})["data"];
  EXPECT_EQ(stats["total_commits"], 1);
  EXPECT_EQ(stats["files_changed"], 2);
  EXPECT_EQ(stats["lines_added"], 10);
  EXPECT_EQ(stats["lines_deleted"], 3);
  EXPECT_EQ(stats["contributors"], Json::array({"Ada Tester"}));
  // A null `fromVersion` takes in the whole history: 13 + 10 = 23 added lines.
  auto all = commands.ok_json("get_release_stats", {{"fromVersion", nullptr}})["data"];
  EXPECT_EQ(all["total_commits"], 2);
  EXPECT_EQ(all["lines_added"], 23);
}

// A version names a tag, as written or with a "v" in front: the figures are
// those of the commits from that tag to HEAD, as git counts and lists them. A
// value that names no tag is a date for git's --since, as it always was.
TEST_F(ReleaseSettings, StatsFromAVersionCountTheRangeFromItsTag) {
  GitSandbox repo;
  testing::write_release_history(repo);
  // A tag on HEAD itself gives an empty range, which must count as zero commits and not fall back
  // to the whole history.
  repo.git_ok({"tag", "head-tag"});
  ScopedCwd cwd(repo.work());
  struct Case {
    const char* from_version;
    std::vector<std::string> selection;  // what git is asked for the same commits
  };
  // "1.0.0" finds the tag v1.0.0, while "1.2.0" is itself the name of a tag. "v9.9.9" names no
  // tag, so it reaches `--since` as it stands.
  const std::vector<Case> cases = {
      {"v1.0.0", {"v1.0.0..HEAD"}},
      {"1.0.0", {"v1.0.0..HEAD"}},
      {"v1.1.0", {"v1.1.0..HEAD"}},
      {"1.2.0", {"1.2.0..HEAD"}},
      {"head-tag", {"head-tag..HEAD"}},
      {"2024-01-05", {"--since=2024-01-05", "HEAD"}},
      {"v9.9.9", {"--since=v9.9.9", "HEAD"}},
      {"2 days ago", {"--since=2 days ago", "HEAD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from_version);
    auto answer = commands.ok_json("get_release_stats", {{"fromVersion", c.from_version}});
    ASSERT_TRUE(answer["success"].get<bool>()) << answer;
    const auto& stats = answer["data"];
    auto args = std::vector<std::string>{"rev-list", "--count"};
    args.insert(args.end(), c.selection.begin(), c.selection.end());
    EXPECT_EQ(std::to_string(stats["total_commits"].get<std::uint64_t>()), testing::git_lines(repo, args).at(0));

    args = {"log", "--format=%an"};
    args.insert(args.end(), c.selection.begin(), c.selection.end());
    auto authors = testing::git_lines(repo, args);
    std::set<std::string> expected(authors.begin(), authors.end());
    auto got = stats["contributors"].get<std::vector<std::string>>();
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
    // The sets above hide repeats; equal sizes show that no contributor is listed twice.
    EXPECT_EQ(got.size(), expected.size());

    // Files and lines from git's per-file counts of the same commits.
    args = {"log", "--numstat", "--format="};
    args.insert(args.end(), c.selection.begin(), c.selection.end());
    std::uint64_t files = 0, added = 0, deleted = 0;
    for (const auto& line : testing::git_lines(repo, args)) {
      // A blank line is not a file and would raise the count below.
      if (line.empty()) continue;
      std::uint64_t a = 0, d = 0;
      // For a binary file git prints dashes. The extraction then fails and leaves both numbers at
      // 0, so the file is counted without lines.
      std::istringstream(line) >> a >> d;
      ++files;
      added += a;
      deleted += d;
    }
    EXPECT_EQ(stats["files_changed"], files);
    EXPECT_EQ(stats["lines_added"], added);
    EXPECT_EQ(stats["lines_deleted"], deleted);
  }
  EXPECT_EQ(commands.ok_json("get_release_stats", {{"fromVersion", "head-tag"}})["data"]["total_commits"], 0);
  // A fixed number beside the comparisons above, which would also hold if both sides selected the
  // wrong commits in the same way.
  EXPECT_EQ(commands.ok_json("get_release_stats", {{"fromVersion", "v1.1.0"}})["data"]["total_commits"], 4);
}

// The figures of git's summary line of `git show --stat` ("2 files changed,
// 10 insertions(+), 3 deletions(-)"), as git writes it in English.
void add_change_summary(std::string_view stat, ReleaseStats& stats) {
  for (auto line : text::lines(stat)) {
    // Skips the per-file rows, which carry a path and a bar instead of the totals.
    if (line.find(" changed") == std::string_view::npos) continue;
    std::istringstream in(std::string{line});
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (std::size_t i = 1; i < words.size(); ++i) {
      // The prefix covers singular and plural, and the figure is the word before it: in "2 files
      // changed, 10 insertions(+)" the word "files" takes 2 and "insertions(+)" takes 10. A part
      // git leaves out adds nothing.
      auto* sum = words[i].starts_with("file")        ? &stats.files_changed
                  : words[i].starts_with("insertion") ? &stats.lines_added
                  : words[i].starts_with("deletion")  ? &stats.lines_deleted
                                                      : nullptr;
      if (sum) *sum += std::stoull(words[i - 1]);
    }
  }
}

// The figures as git shows them commit by commit: the log, then one
// `git show --stat` per commit, summed. The one-pass reader must agree.
ReleaseStats stats_commit_by_commit(const std::optional<std::string>& since) {
  ReleaseStats stats;
  auto commits = read_commit_log(test::process_outside(), std::nullopt, since);
  EXPECT_THAT(commits, IsOk());
  // `ASSERT_THAT` needs a function returning void, so the failure is recorded above and the early
  // return is written out.
  if (!commits) return stats;
  stats.total_commits = commits->size();
  for (const auto& commit : *commits) {
    // Keeps the order of first appearance in the log, because the caller compares the two lists as
    // vectors.
    if (std::find(stats.contributors.begin(), stats.contributors.end(), commit.author) == stats.contributors.end())
      stats.contributors.push_back(commit.author);
    auto shown = git::run_git(test::real_git(), {"show", "--stat", "--format=", commit.hash}, {.trimmed = false});
    if (shown) add_change_summary(*shown, stats);
  }
  return stats;
}

// Builds a history of awkward commits: a rename, binary files, an empty commit, a mode change,
// another author and two merges. For several start dates the one-pass figures must equal those
// summed commit by commit.
TEST(ReleaseStatsHistory, OnePassAgreesWithAShowPerCommit) {
  GitSandbox repo;
  ScopedCwd cwd(repo.work());
  // Raised before each dated git call, so later commits get later dates and the log order does not
  // depend on the clock.
  long day = 0;
  auto write = [&](const std::string& name, const std::string& body) {
    fs::create_directories((repo.work() / name).parent_path());
    std::ofstream(repo.work() / name, std::ios::binary) << body;
  };
  auto commit = [&](const std::string& message, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"commit", "-q", "-m", message};
    args.insert(args.end(), extra.begin(), extra.end());
    // `-A` also stages deletions, which the removal of dir/b.txt relies on.
    repo.git_ok({"add", "-A"});
    repo.git_ok(args, {}, GitSandbox::date(86400 * ++day));
  };
  std::string lines;
  // Long enough that one added line leaves the file similar, so git sees a rename with an edit and
  // not a deletion plus a new file.
  for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
  write("a.txt", lines);
  write("dir/b.txt", "one\ntwo\n");
  commit("root of two files");
  repo.git_ok({"mv", "a.txt", "renamed.txt"});
  write("renamed.txt", lines + "one more\n");
  commit("rename with an edit");
  // The length is given because the data starts with a zero byte, where a C string would end. That
  // byte also makes git treat the file as binary.
  write("blob.bin", std::string("\0\x01\x02binary\xff", 10));
  commit("binary added");
  write("blob.bin", std::string("\0\x01\x03binary\xfe\0", 11));
  commit("binary changed");
  commit("nothing at all", {"--allow-empty"});
  // Changes the mode in the index alone. The commit that follows bypasses the `commit` helper,
  // whose `add -A` could stage the work tree's old mode again.
  repo.git_ok({"update-index", "--chmod=+x", "dir/b.txt"});
  repo.git_ok({"commit", "-q", "-m", "mode only"}, {}, GitSandbox::date(86400 * ++day));
  write("with space ü/ä name.txt", "x\n");
  fs::remove(repo.work() / "dir/b.txt");
  commit("a | pipe in the subject", {"--author", "Bob Other <bob@example.invalid>"});
  // A side branch merged twice: once cleanly, once with a conflict resolved
  // with an extra line.
  repo.git_ok({"checkout", "-q", "-b", "side"});
  write("side.txt", "side\n");
  commit("side work");
  repo.git_ok({"checkout", "-q", "main"});
  write("main.txt", "main\n");
  commit("main work");
  repo.git_ok({"merge", "-q", "--no-edit", "side"}, {}, GitSandbox::date(86400 * ++day));
  repo.git_ok({"checkout", "-q", "side"});
  write("renamed.txt", "side version\n");
  commit("side edits the same file");
  repo.git_ok({"checkout", "-q", "main"});
  write("renamed.txt", "main version\n");
  commit("main edits the same file");
  (void)repo.git({"merge", "-q", "--no-edit", "side"}, {}, GitSandbox::date(86400 * ++day));
  // The merge just before stops on a conflict, as both branches rewrote this file. Its result is
  // ignored, and the `commit` helper concludes the merge with content that neither parent has.
  write("renamed.txt", "resolved\nwith an extra line\n");
  write("evil.txt", "only in the merge\n");
  commit("merge with a resolved conflict");

  // The whole history, a date within it, a date after the last commit, and text that is no date;
  // for the last, both ways must simply agree.
  const std::optional<std::string> cases[] = {std::nullopt, "2024-01-05", "2999-01-01", "not a date at all"};
  for (const auto& since : cases) {
    SCOPED_TRACE(since.value_or("(all)"));
    auto one_pass = release_stats(test::process_outside(), since);
    ASSERT_THAT(one_pass, IsOk());
    const auto expected = stats_commit_by_commit(since);
    EXPECT_EQ(one_pass->total_commits, expected.total_commits);
    EXPECT_EQ(one_pass->files_changed, expected.files_changed);
    EXPECT_EQ(one_pass->lines_added, expected.lines_added);
    EXPECT_EQ(one_pass->lines_deleted, expected.lines_deleted);
    EXPECT_EQ(one_pass->contributors, expected.contributors);
  }
  // The history has what the cases are about.
  const auto all = stats_commit_by_commit(std::nullopt);
  // Eleven ordinary commits and two merges; the empty and the mode-only commit count too.
  EXPECT_EQ(all.total_commits, 13u);
  EXPECT_GT(all.files_changed, 14u);
  EXPECT_EQ(all.contributors, (std::vector<std::string>{"Ada Tester", "Bob Other"})) << "a \"|\" splits nothing";
}

TEST_F(ReleaseSettings, StatsEndAtTheGitTimeLimit) {
  GitSandbox repo;
  ScopedCwd cwd(repo.work());
  std::ofstream(repo.work() / "a.txt") << "one\n";
  // The commit has to be made before `GIT_TRACE` is set below, or these git calls would hang as
  // well.
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "first"});
  // Every git started now hangs however fast the machine: it opens its trace
  // file, a FIFO nobody reads, at its start.
  const auto fifo = repo.root() / "trace";
  // Opening a FIFO for writing blocks until someone opens it for reading, so git stops there
  // before it does any work.
  test::make_fifo(fifo);
  env::ScopedOverride trace{"GIT_TRACE", fifo.string()};
  // Fractions of a second are accepted, which keeps the test short.
  env::ScopedOverride limit{"HALVO_GIT_TIMEOUT_SECS", "0.5"};
  auto answer = commands.ok_json("get_release_stats", {{"fromVersion", nullptr}});
  EXPECT_EQ(answer["success"], false);
  ASSERT_TRUE(answer["error"].is_string()) << answer;
  EXPECT_NE(answer["error"].get<std::string>().find("' failed: timed out after 0.5 s"), std::string::npos) << answer;
}

}  // namespace
}  // namespace halvo::release
