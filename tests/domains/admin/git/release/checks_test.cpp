// The pre-release checks through their commands: the dispatcher's names, the
// run of all checks, the records' arguments, and the git status, version,
// changelog, changelog generation, changelog path and build checks on real
// repositories and projects.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "check_support.h"
#include "domains/admin/git/release/checks/build_script.h"
#include "domains/admin/git/release/checks/checks.h"
#include "platform/process/process.h"
#include "release_fixture.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

// Runs the pre-release checks through their commands and compares the records they return. A check
// that finds problems still answers as a successful command: its verdict is in the passed flag,
// and its findings are issues listed under errors or warnings. The checks look at the working
// directory, so each test first builds a folder, repository or project and enters it, then asks
// for the check. Some tests also read the log or the folder afterwards to see what the check
// reported or left behind. The last test runs real package managers and is skipped where pnpm,
// yarn or npm is missing.
class Checks : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  // Unwraps the command's answer to its data. The success tested here concerns the command itself;
  // a failed check passes through with "passed" set to false for the caller to compare.
  Json result_of(std::string_view command, Json args = Json::object()) {
    auto e = commands.ok_json(command, std::move(args));
    EXPECT_EQ(e["success"], true) << e.dump();
    return e["data"];
  }
  // Keeps the order of the list, so comparing with a vector also fixes the order in which a check
  // reports its issues.
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i["id"]);
    return out;
  }
};

TEST_F(Checks, UnknownNamesGiveAFailedResultNotAFailure) {
  // Near misses of "git_status": names must match exactly in case, blanks and punctuation.
  for (std::string name : {"Git_status", "git_status ", "git-status", ""}) {
    auto r = result_of("run_individual_validation_check", {{"checkType", name}});
    EXPECT_EQ(r["check_name"], "Unknown check: " + name);
    EXPECT_EQ(r["passed"], false);
    ASSERT_EQ(r["errors"].size(), 1u);
    EXPECT_EQ(r["errors"][0]["id"], "unknown_check");
    EXPECT_EQ(r["errors"][0]["severity"], "Error");
    EXPECT_EQ(r["errors"][0]["message"], "Unknown validation check: " + name);
    EXPECT_EQ(r["warnings"], Json::array());
  }
  // Leaving the argument out is a failure of the command, unlike a name nobody knows, which gives
  // a result with an error in it.
  EXPECT_EQ(commands.error("run_individual_validation_check"),
            "invalid args `checkType` for command `run_individual_validation_check`: command "
            "run_individual_validation_check missing required key checkType");
}

TEST_F(Checks, SkippedValidationAnswersSixUntouchedPassingResults) {
  Json config = {{"release_type", "Patch"},    {"push_to_remote", false}, {"create_github_release", false},
                 {"generate_changelog", true}, {"skip_validation", true}};
  auto r = result_of("run_pre_release_checks", {{"config", config}});
  // The blank check name shows that no check filled in the record, and passed starts as true, so a
  // skipped run counts as passed overall.
  const Json untouched = {{"check_name", ""},      {"passed", true},       {"warnings", Json::array()},
                          {"errors", Json::array()}, {"suggestions", Json::array()}, {"required_fixes", Json::array()}};
  for (const char* key : {"git_status", "version_validation", "dependency_checks", "test_results",
                          "build_validation", "changelog_validation"})
    EXPECT_EQ(r[key], untouched) << key;
  EXPECT_EQ(r["overall_passed"], true);
  EXPECT_EQ(r["total_warnings"], 0);
  EXPECT_EQ(r["total_errors"], 0);
  // The summary goes back in the same form.
  EXPECT_EQ(commands.ok("log_validation_results", {{"results", r}}), R"({"success":true,"data":null,"error":null})");
  // The summary is read back strictly: without total_errors the whole argument is refused and no
  // default steps in.
  r.erase("total_errors");
  EXPECT_EQ(commands.error("log_validation_results", {{"results", r}}),
            "invalid args `results` for command `log_validation_results`: missing field `total_errors`");
}

TEST_F(Checks, RunOfAllChecksCountsEveryIssueAndSkipsTheChangelog) {
  GitSandbox repo;
  fs::create_directories(repo.work() / "src-vessa");
  // Files under src-vessa/target must not show up as untracked, as the git status check has to
  // pass further down.
  testing::write_file(repo.work() / ".gitignore", "src-vessa/target\n");
  testing::write_file(repo.work() / "version.txt", "1.2.3\n");
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "start"});
  // Starts in the back-end folder although version.txt lies one level up; the version check passes
  // all the same.
  ScopedCwd cwd(repo.work() / "src-vessa");
  ReleaseConfig config;
  config.generate_changelog = false;
  // No crate here: both test commands fail, so the verdict is false.
  auto summary = run_all_release_checks(test::outside(), config);
  ASSERT_THAT(summary, IsOk());
  EXPECT_EQ(summary->git_status.check_name, "Git Status");
  EXPECT_TRUE(summary->git_status.passed);
  EXPECT_TRUE(summary->version_validation.passed);
  EXPECT_FALSE(summary->test_results.passed);
  // Skipping the changelog leaves a trace in the result: one warning of severity Info, which
  // counts towards the total of warnings.
  ASSERT_EQ(summary->changelog_validation.warnings.size(), 1u);
  EXPECT_EQ(summary->changelog_validation.warnings[0].id, "changelog_skipped");
  EXPECT_EQ(summary->changelog_validation.warnings[0].severity, IssueSeverity::Info);
  EXPECT_FALSE(summary->overall_passed);
  // Adds up the six records independently, so a check left out of the totals, or counted twice
  // with issues in it, shows as a difference.
  std::uint64_t warnings = 0, errors = 0;
  for (const auto* r : {&summary->git_status, &summary->version_validation, &summary->dependency_checks,
                        &summary->test_results, &summary->build_validation, &summary->changelog_validation}) {
    warnings += r->warnings.size();
    errors += r->errors.size();
  }
  EXPECT_EQ(summary->total_warnings, warnings);
  EXPECT_EQ(summary->total_errors, errors);
}

TEST_F(Checks, GitStatusOnADevBranchWithUntrackedFiles) {
  GitSandbox repo;
  // An empty commit gives the branch a start without adding a file, so the two files written below
  // are the whole difference.
  repo.git_ok({"commit", "-q", "--allow-empty", "-m", "start"});
  repo.git_ok({"checkout", "-q", "-b", "dev"});
  testing::write_file(repo.work() / "a.txt", "a");
  testing::write_file(repo.work() / "b.txt", "b");
  ScopedCwd cwd(repo.work());
  auto r = result_of("validate_git_status");
  EXPECT_EQ(r["check_name"], "Git Status");
  EXPECT_EQ(r["passed"], false);
  // Untracked files are enough for uncommitted_changes: the description counts 0 changed and 2
  // untracked. The branch is judged as well, so one run reports both problems.
  EXPECT_EQ(ids(r["errors"]), (std::vector<std::string>{"uncommitted_changes", "not_main_branch"}));
  EXPECT_EQ(r["errors"][0]["description"], "Found 0 uncommitted changes and 2 untracked files");
  EXPECT_EQ(r["errors"][1]["description"],
            "Current branch is 'dev', releases are only allowed from main/master branch");
  // The same check by name.
  EXPECT_EQ(result_of("run_individual_validation_check", {{"checkType", "git_status"}}), r);
}

TEST_F(Checks, GitStatusOutsideARepositoryIsCritical) {
  test::TempDir dir{"halvo-norepo"};
  ScopedCwd cwd(dir.path());
  auto r = result_of("validate_git_status");
  EXPECT_EQ(r["passed"], false);
  // Nothing about files or branch is added once the folder turns out to be no repository.
  ASSERT_EQ(r["errors"].size(), 1u);
  EXPECT_EQ(r["errors"][0]["id"], "not_git_repo");
  EXPECT_EQ(r["errors"][0]["severity"], "Critical");
}

TEST_F(Checks, VersionFilesThatDisagree) {
  testing::ProjectDir project;
  struct Case {
    std::string package_version, text_version;
    std::vector<std::string> errors, warnings;
    std::string description;
  };
  // The first file says package.json and the second version.txt. Different versions are an error;
  // two equal 0.0.0 are a warning and still pass; "v1.0" agrees in both files, yet breaks semantic
  // versioning with its leading "v" and its missing third number.
  const std::vector<Case> cases{
      {"1.2.3", "1.3.0", {"inconsistent_versions"}, {}, R"(Found different versions: ["1.2.3", "1.3.0"])"},
      {"1.2.3", "1.2.3", {}, {}, ""},
      {"0.0.0", "0.0.0", {}, {"zero_version"}, ""},
      {"v1.0", "v1.0", {"invalid_version"}, {}, "Version 'v1.0' does not follow semantic versioning"},
  };
  for (const auto& c : cases) {
    // Both files are overwritten in every round, so no case sees the versions of the one before.
    project.write("package.json", R"({"name":"p","version":")" + c.package_version + R"("})");
    project.write("version.txt", c.text_version + "\n");
    auto r = result_of("validate_version_info");
    EXPECT_EQ(r["check_name"], "Version Validation");
    EXPECT_EQ(ids(r["errors"]), c.errors) << c.package_version;
    EXPECT_EQ(ids(r["warnings"]), c.warnings) << c.package_version;
    // Warnings do not matter for the verdict here: the 0.0.0 case has one and passes.
    EXPECT_EQ(r["passed"], c.errors.empty());
    if (!c.description.empty()) {
      EXPECT_EQ(r["errors"][0]["description"], c.description);
    }
  }
}

TEST_F(Checks, ChangelogCheckWarnsOnly) {
  test::TempDir dir{"halvo-nochangelog"};
  ScopedCwd cwd(dir.path());
  auto r = result_of("validate_changelog");
  EXPECT_EQ(r["passed"], true);
  // Neither a missing changelog nor missing commits fail the check; both are warnings.
  EXPECT_EQ(ids(r["warnings"]), (std::vector<std::string>{"no_changelog", "no_recent_commits"}));

  GitSandbox repo;
  repo.git_ok({"commit", "-q", "--allow-empty", "-m", "feat: first"});
  fs::create_directories(repo.work() / "src-vessa");
  // An empty CHANGELOG.md is enough for this check to raise no warning.
  testing::write_file(repo.work() / "CHANGELOG.md", "");
  ScopedCwd inner(repo.work() / "src-vessa");
  // Installed after the first run, so the messages read below come from the second one.
  testing::CapturedLog log;
  r = result_of("validate_changelog");
  EXPECT_EQ(r["warnings"], Json::array());
  // The logged path starts with "../" because the file is found from src-vessa, one level below
  // it.
  EXPECT_TRUE(log.has("✅ CHANGELOG.md found at: ../CHANGELOG.md"));
}

TEST_F(Checks, ChangelogGenerationHandsBackTheWholeText) {
  GitSandbox repo;
  // The 600 letters make the text long enough to be shortened in the log. The "ä" takes two bytes
  // in UTF-8, so this subject has 611 characters but 612 bytes, and a count of characters would
  // not match the length expected below.
  repo.git_ok({"commit", "-q", "--allow-empty", "-m", "feat: käse " + std::string(600, 'x')});
  ScopedCwd cwd(repo.work());
  testing::CapturedLog log;
  auto r = result_of("run_individual_validation_check", {{"checkType", "changelog_generation"}});
  EXPECT_EQ(r["check_name"], "Changelog Generation");
  EXPECT_EQ(r["passed"], true);
  ASSERT_EQ(r["suggestions"].size(), 1u);
  const std::string s = r["suggestions"][0];
  ASSERT_TRUE(s.starts_with("CHANGELOG_PREVIEW:# Changelog for v1.0.0\n"));
  // What is left after the 18 bytes of the marker is the full changelog, measured in bytes; the
  // log calls them characters.
  const auto length = std::to_string(s.size() - std::string("CHANGELOG_PREVIEW:").size());
  EXPECT_TRUE(log.has("📄 Changelog length: " + length + " characters"));
  // The shortened text appears in the log while the suggestion carries all of it. The start of
  // that log line is not fixed, so its ending is searched for among all messages.
  bool truncated = false;
  for (const auto& m : log.messages())
    truncated = truncated || m.ends_with("[TRUNCATED - Full changelog is " + length + " characters]");
  EXPECT_TRUE(truncated);
}

TEST_F(Checks, ChangelogPathProbeNeverWritesTheChangelog) {
  GitSandbox repo;
  repo.git_ok({"commit", "-q", "--allow-empty", "-m", "start"});
  testing::write_file(repo.work() / "CHANGELOG.md", "# old\n");
  ScopedCwd cwd(repo.work());
  auto r = result_of("run_individual_validation_check", {{"checkType", "changelog_paths"}});
  EXPECT_EQ(r["check_name"], "Changelog Paths Test");
  EXPECT_EQ(r["passed"], true) << r.dump();
  ASSERT_EQ(r["suggestions"].size(), 2u);
  EXPECT_TRUE(std::string(r["suggestions"][0]).starts_with("TEST_RESULTS:📁 Current working directory: "));
  // Three places are tried and one holds a changelog, the file in the repository root written
  // above.
  EXPECT_EQ(r["suggestions"][1], "Found 1 valid changelog path(s) out of 3 tested");
  EXPECT_NE(std::string(r["suggestions"][0]).find("✅ ChangelogService.update_changelog_file() succeeded"),
            std::string::npos);

  // This command answers with the report as one string and not with a check record.
  auto report = result_of("test_changelog_paths");
  ASSERT_TRUE(report.is_string());
  EXPECT_TRUE(std::string(report).starts_with("🔍 Testing Changelog Path Logic\n" + std::string(50, '=') + "\n"));
  // Checked after both probes, even though the first reported that the update succeeded: the
  // changelog must still hold its old text.
  EXPECT_EQ(test::read_file(repo.work() / "CHANGELOG.md"), "# old\n");
  std::size_t entries = 0;
  // Adds 1 for each entry other than .git, so the total of 1 is CHANGELOG.md itself.
  for (const auto& e : fs::directory_iterator(repo.work())) entries += e.path().filename() != ".git";
  EXPECT_EQ(entries, 1u);  // no probe file left behind
}

TEST_F(Checks, ChangelogPathProbeOutsideARepository) {
  test::TempDir dir{"halvo-noprobe"};
  testing::write_file(dir.path() / "CHANGELOG.md", "");
  ScopedCwd cwd(dir.path());
  auto r = result_of("run_individual_validation_check", {{"checkType", "changelog_paths"}});
  EXPECT_EQ(r["passed"], false);
  // The changelog does exist in this folder, but without a repository root it does not count as a
  // valid path. Three separate errors are reported, in this order.
  EXPECT_EQ(ids(r["errors"]), (std::vector<std::string>{"git_root_failed", "changelog_service_failed", "no_valid_paths"}));
  // One suggestion where the probe inside a repository gives two.
  EXPECT_EQ(r["suggestions"].size(), 1u);
}

TEST_F(Checks, BuildRunsThePackageScript) {
  test::TempDir dir{"halvo-build"};
  // The check starts two levels below package.json and has to find it by going up.
  fs::create_directories(dir.path() / "a" / "b");
  ScopedCwd cwd(dir.path() / "a" / "b");
  testing::write_file(dir.path() / "package.json", R"({"name":"b","version":"1.0.0","scripts":{"build":"node -e \"process.exit(0)\""}})");
  auto r = result_of("validate_build");
  EXPECT_EQ(r["passed"], true) << r.dump();
  ASSERT_EQ(r["suggestions"].size(), 2u);
  // The build runs in the folder of package.json, not in the one the check started from. The npm
  // command is expected, and pnpm is tried ahead of npm, so this presumes that PATH offers no
  // pnpm.
  EXPECT_EQ(r["suggestions"][0], "BUILD_CMD:npm run build (cwd: " + dir.path().string() + ")");
  // The duration differs from run to run, so its label is all that can be compared.
  EXPECT_TRUE(std::string(r["suggestions"][1]).starts_with("BUILD_DURATION_MS:"));

  testing::write_file(dir.path() / "package.json",
                      R"({"name":"b","version":"1.0.0","scripts":{"build":"node -e \"console.error('boom'); process.exit(2)\""}})");
  r = result_of("validate_build");
  EXPECT_EQ(r["passed"], false);
  ASSERT_EQ(ids(r["errors"]), (std::vector<std::string>{"build_failed_npm"}));
  // The script writes "boom" to standard error, so finding it shows that the builder's output
  // reaches the description.
  EXPECT_NE(std::string(r["errors"][0]["description"]).find("boom"), std::string::npos);

  testing::write_file(dir.path() / "package.json", R"({"name":"b","version":"1.0.0"})");
  r = result_of("validate_build");
  // Unlike the version and changelog checks, this one fails on a warning alone: the list of errors
  // is empty and passed is still false.
  EXPECT_EQ(r["passed"], false);
  EXPECT_EQ(ids(r["warnings"]), (std::vector<std::string>{"no_build_command"}));
  EXPECT_EQ(r["errors"], Json::array());
}

// pnpm and yarn as scripts/install-deps installs them; npm comes with node.
fs::path node_tools_bin() {
  // The variable wins when it is set. Otherwise the home folder comes from the user database and
  // not from HOME, with /root where the user has no entry. For a home of /home/u the result is
  // /home/u/.cache/halvo/node-tools/node_modules/.bin.
  const char* dir = std::getenv("HALVO_NODE_TOOLS");
  const passwd* pw = ::getpwuid(::getuid());
  const fs::path home = pw ? fs::path(pw->pw_dir) : fs::path("/root");
  return (dir ? fs::path(dir) : home / ".cache/halvo/node-tools") / "node_modules/.bin";
}

TEST_F(Checks, BuildWithoutABuildScriptWarnsWhicheverBuilderIsInstalled) {
  const auto tools = node_tools_bin();
  if (!fs::exists(tools / "pnpm") || !fs::exists(tools / "yarn") || !process::find_program("npm"))
    GTEST_SKIP() << "scripts/install-deps has not installed pnpm and yarn";
  test::TempDir dir{"halvo-build"};
  // Puts the installed tools first and leaves out the rest of the caller's PATH, so the pnpm and
  // yarn found are the ones checked for above.
  test::ScopedEnv path{"PATH", tools.string() + ":/usr/bin:/bin"};
  test::ScopedEnv registry{"npm_config_registry", "http://127.0.0.1:9/"};  // refuses: nothing leaves the machine
  // Keeps npm's update notice out of the output that is matched below.
  test::ScopedEnv notifier{"npm_config_update_notifier", "false"};
  ScopedCwd cwd(dir.path());

  // What each real builder answers on a project without the script, and on a build that fails.
  struct Case {
    std::string program;
    std::vector<std::string> args;
    bool missing;
  };
  // Has a script, but none called build, so the builders must complain about the missing name and
  // not about missing scripts in general.
  testing::write_file(dir.path() / "package.json", R"({"name":"b","version":"1.0.0","scripts":{"test":"true"}})");
  const std::vector<Case> missing = {{"pnpm", {"build"}, true},
                                     {"pnpm", {"run", "build"}, true},
                                     {"npm", {"run", "build"}, true},
                                     {"yarn", {"build"}, true},
                                     {"yarn", {"run", "build"}, true}};
  for (const auto& k : missing) {
    auto run = process::system_runner().run({.program = k.program, .args = k.args, .cwd = dir.path(),
                                             .timeout = std::chrono::seconds(60)});
    ASSERT_THAT(run, IsOk());
    // The exit status cannot tell the two situations apart, as a missing script and a broken build
    // both fail; the text of the answer has to decide.
    EXPECT_FALSE(run->success()) << k.program;
    EXPECT_TRUE(missing_build_script_answer(run->out, run->err)) << k.program << " said: " << run->out << run->err;
  }
  testing::write_file(dir.path() / "package.json",
                      R"({"name":"b","version":"1.0.0","scripts":{"build":"node -e \"console.error('boom'); process.exit(2)\""}})");
  // The same five calls again, now with a build script that exists and exits with 2. Its output
  // must not be taken for a missing script, or a real build failure would be reported as none
  // being there.
  for (const auto& k : missing) {
    auto run = process::system_runner().run({.program = k.program, .args = k.args, .cwd = dir.path(),
                                             .timeout = std::chrono::seconds(60)});
    ASSERT_THAT(run, IsOk());
    EXPECT_FALSE(run->success()) << k.program;
    EXPECT_FALSE(missing_build_script_answer(run->out, run->err)) << k.program << " said: " << run->out << run->err;
  }
  // pnpm is tried first: its failed build is the error, as before.
  auto r = result_of("validate_build");
  EXPECT_EQ(ids(r["errors"]).at(0), "build_failed_pnpm") << r.dump();

  // Without a build script the check warns, and no builder runs at all.
  testing::write_file(dir.path() / "package.json", R"({"name":"b","version":"1.0.0","scripts":{"test":"true"}})");
  r = result_of("validate_build");
  EXPECT_EQ(r["passed"], false);
  EXPECT_EQ(ids(r["warnings"]), (std::vector<std::string>{"no_build_command"})) << r.dump();
  EXPECT_EQ(r["errors"], Json::array());
  test::TempDir fake{"halvo-fake-builders"};
  for (const char* name : {"pnpm", "npm"}) {
    auto p = fake.write(std::string("bin/") + name, "#!/bin/sh\necho ran >> '" + (fake.path() / "calls").string() + "'\nexit 1\n");
    // The files need the execute permission, or they could not be started and a missing calls file
    // would prove nothing.
    fs::permissions(p, fs::perms::owner_all);
  }
  test::ScopedEnv only_fakes{"PATH", (fake.path() / "bin").string() + ":/usr/bin:/bin"};
  r = result_of("validate_build");
  EXPECT_EQ(ids(r["warnings"]), (std::vector<std::string>{"no_build_command"}));
  // No calls file means that neither was started: the warning came from reading package.json and
  // not from a builder's answer.
  EXPECT_FALSE(fs::exists(fake.path() / "calls"));
}

}  // namespace
}  // namespace halvo::release
