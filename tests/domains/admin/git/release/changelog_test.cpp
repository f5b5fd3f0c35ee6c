// The changelog: rendering from a real history, the commands around it and
// writing CHANGELOG.md inside the repository only.
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "domains/admin/git/release/services/changelog_service.h"
#include "release_fixture.h"
#include "support/time/clock.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

// Checks changelog text and changelog writing against a real git repository that each fixture test
// gets new, with the working directory set inside it. History is built with real commits, then
// rendered either by calling the service directly, where a test clock can fix the date, or through
// the command layer, where answers arrive as JSON with success, data and error. Section rules are
// tested apart from git, on hand-made commit records. The last three tests call the file writer
// and read the disk afterwards, since the writer finds its target from the working directory and
// not from an argument.
class Changelog : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  // Appends the subject to one file so that every commit has a change to record; git refuses a
  // commit with nothing staged. Commits come out in call order, so the last call is the newest in
  // the log.
  void commit_as(const std::string& subject, const std::string& author) {
    std::ofstream(repo.work() / "f.txt", std::ios::app) << subject << "\n";
    repo.git_ok({"add", "f.txt"});
    // Both identities get the same name: user.name sets the committer and --author the author.
    // With -c the setting holds for this one git call and leaves the sandbox's configuration
    // alone.
    repo.git_ok({"-c", "user.email=x@example.invalid", "-c", "user.name=" + author, "commit", "-q", "--author",
                 author + " <x@example.invalid>", "-m", subject});
  }
  GitSandbox repo;
  // Must stay below repo: members are built in declaration order, so the work folder exists before
  // it is entered, and they are destroyed in reverse, so this one goes first.
  ScopedCwd cwd{repo.work()};
};

TEST_F(Changelog, RendersTheWorkedExample) {
  // The subjects are committed in another order than the sections appear in, so the expected text
  // proves grouping by type. dev-a commits twice and must still be listed once.
  commit_as("update readme", "dev-c");
  commit_as("BREAKING: remove legacy export", "dev-a");
  commit_as("fix: crash on start", "dev-b");
  commit_as("feat(ui): add dark mode", "dev-a");
  // 1740787200 is midnight UTC on 2025-03-01; the added 3600 seconds put the clock at 01:00 that
  // day, so the expected date is the UTC one.
  time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200 + 3600));  // 2025-03-01
  auto text = render_changelog(test::outside().with_clock(clock), "0.1.0", "1.2.0");
  ASSERT_THAT(text, IsOk());
  // Shows what happens to each prefix: "BREAKING: " is cut off, "feat(ui): " and "fix: " stay, and
  // a subject without a type, "update readme", gains "chore: ".
  EXPECT_EQ(*text,
            "# Changelog for v1.2.0\n\n**Release Date:** 2025-03-01\n\n"
            "## ⚠️ Breaking Changes\n\n- remove legacy export\n\n"
            "## ✨ Features\n\n- feat(ui): add dark mode\n\n"
            "## 🐛 Bug Fixes\n\n- fix: crash on start\n\n"
            "## 🔧 Chores\n\n- chore: update readme\n\n"
            "## Contributors\n\n- dev-a\n- dev-b\n- dev-c\n\n"
            "---\n*This changelog was automatically generated.*\n");
  EXPECT_EQ(*render_changelog(test::outside().with_clock(clock), std::nullopt, "1.2.0"), *text) << "a start version naming no tag narrows nothing";

  // A JSON null counts as no version, so the heading carries none. No clock can be passed through
  // the command, so the comparison stops before the date.
  auto e = commands.ok_json("generate_changelog", {{"fromVersion", nullptr}, {"toVersion", nullptr}});
  EXPECT_TRUE(e["success"].get<bool>());
  EXPECT_TRUE(e["data"].get<std::string>().starts_with("# Changelog\n\n**Release Date:** "));
  EXPECT_TRUE(commands.ok_json("generate_changelog", {{"toVersion", "2.0.0"}})["data"].get<std::string>().starts_with(
      "# Changelog for v2.0.0\n\n"));
}

// The entry of one release: where fromVersion names a tag, the commits after
// it up to toVersion's tag, or to HEAD while that has no tag, exactly those
// git's log lists for the range, and their authors; else the whole history.
TEST_F(Changelog, OneReleasesEntryHoldsTheCommitsOfItsRange) {
  testing::write_release_history(repo);
  struct Case {
    Json from, to;
    const char* range;  // git's revisions for the same commits
  };
  // Versions are looked up as written or with a "v" added, but a "v" is not taken away: "1.1.0"
  // finds the tag v1.1.0, while "v1.2.0" does not find the tag 1.2.0 and the range runs on to
  // HEAD.
  const std::vector<Case> cases = {
      {"v1.0.0", "1.1.0", "v1.0.0..v1.1.0"},   // the end tag with a "v" in front
      {"1.1.0", "v1.2.0", "v1.1.0..HEAD"},     // "v1.2.0" names no tag: up to HEAD
      {"v1.1.0", "1.2.0", "v1.1.0..1.2.0"},    // the end tag as written
      {"1.2.0", "1.3.0", "1.2.0..HEAD"},       // the release being made has no tag yet
      {nullptr, "1.3.0", "HEAD"},              // no start: the whole history
      {"0.9.0", "1.0.0", "HEAD"},              // a start that names no tag: the whole history
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    auto answer = commands.ok_json("generate_changelog", {{"fromVersion", c.from}, {"toVersion", c.to}});
    ASSERT_TRUE(answer["success"].get<bool>()) << answer;
    const auto text = answer["data"].get<std::string>();
    // The heading puts "v" before the version exactly as given, so the case "v1.2.0" expects
    // "vv1.2.0" here.
    EXPECT_TRUE(text.starts_with("# Changelog for v" + c.to.get<std::string>() + "\n\n")) << text;

    // Entry lines: one per commit of the range, each ending in its description.
    const auto contributors_at = text.find("## Contributors\n\n");
    // Has to stop the test: substr throws when it is given npos as its start.
    ASSERT_NE(contributors_at, std::string::npos) << text;
    std::vector<std::string> entries, names;
    // Entries and contributor names both start with "- ", so the text is cut at the contributors
    // heading and each half is read by itself.
    std::istringstream head(text.substr(0, contributors_at)), tail(text.substr(contributors_at));
    for (std::string line; std::getline(head, line);)
      if (line.starts_with("- ")) entries.push_back(line);
    for (std::string line; std::getline(tail, line) && line != "---";)
      if (line.starts_with("- ")) names.push_back(line.substr(2));
    const auto subjects = testing::git_lines(repo, {"log", "--format=%s", c.range});
    // Equal counts rule out extra entries, which the search below could not notice, as it looks
    // for expected descriptions and nothing else.
    ASSERT_EQ(entries.size(), subjects.size()) << text;
    for (const auto& subject : subjects) {
      // Takes the part after the first colon, because the renderer may drop or add a type prefix.
      // For "feat: add x" that is " add x", then "add x" once the blanks are skipped. Without a
      // colon, npos + 1 wraps to 0 and the whole subject is used. The newline added below ties the
      // match to the end of a line.
      const auto description = subject.substr(subject.find(':') + 1);
      EXPECT_NE(text.find(description.substr(description.find_first_not_of(' ')) + "\n"), std::string::npos)
          << subject;
    }
    const auto authors = testing::git_lines(repo, {"log", "--format=%an", c.range});
    // Compared as sets because git lists an author once per commit and the order is not under test
    // here.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), std::set<std::string>(authors.begin(), authors.end()));
    // The sets would hide a name printed twice, so the number of printed names must also equal the
    // number of distinct authors.
    EXPECT_EQ(names.size(), std::set<std::string>(authors.begin(), authors.end()).size());
  }
}

TEST(ChangelogText, SectionsAndEdges) {
  // Renders hand-made commits without git. The release date is the fixed last argument,
  // 2024-05-06, and differs from the commits' own date, so a mix-up of the two would show.
  auto render = [](std::vector<std::pair<std::string, std::string>> commits, std::optional<std::string> to = {}) {
    std::vector<CommitInfo> infos;
    for (auto& [subject, author] : commits) infos.push_back({"h", subject, author, "2024-01-01", {}});
    return *render_changelog_text(infos, to, "2024-05-06");
  };
  // With no commits there are neither sections nor a contributors heading; the title, date and
  // footer remain.
  EXPECT_EQ(render({}), "# Changelog\n\n**Release Date:** 2024-05-06\n\n---\n*This changelog was automatically generated.*\n");
  EXPECT_TRUE(render({}, "").starts_with("# Changelog for v\n\n"));
  // Edge cases among the plain types: "BREAKING CHANGE" inside a description moves a feat to the
  // breaking section and drops its prefix, while "feat!" is not known as a type, so the subject is
  // kept whole behind "chore: ". The authors "x" and "X" count as two people.
  auto text = render({{"perf: a", "x"}, {"ci(gh): b", "X"}, {"feat: drop old api, BREAKING CHANGE", "x"},
                      {"feat!: shout", "y"}, {"refactor: r", "y"}, {"build: b", "y"}, {"docs: d", "y"},
                      {"style: s", "y"}, {"test: t", "y"}});
  EXPECT_EQ(text,
            "# Changelog\n\n**Release Date:** 2024-05-06\n\n"
            "## ⚠️ Breaking Changes\n\n- drop old api, BREAKING CHANGE\n\n"
            "## ⚡ Performance\n\n- perf: a\n\n## ♻️ Refactoring\n\n- refactor: r\n\n"
            "## 📚 Documentation\n\n- docs: d\n\n## 💄 Styles\n\n- style: s\n\n## 🧪 Tests\n\n- test: t\n\n"
            "## 👷 CI/CD\n\n- ci(gh): b\n\n## 📦 Build\n\n- build: b\n\n## 🔧 Chores\n\n- chore: feat!: shout\n\n"
            "## Contributors\n\n- x\n- X\n- y\n\n---\n*This changelog was automatically generated.*\n");
}

TEST_F(Changelog, SmallCommands) {
  EXPECT_EQ(commands.ok("parse_change_type", {{"commitType", "feat"}}),
            R"({"success":true,"data":"Feature","error":null})");
  // Matching is exact and case-sensitive, and an unknown word falls back to Chore without an
  // error. "BREAKING" is no commit type here, although the renderer acts on it in a subject.
  for (auto word : {"Feat", "feature", "chore", "BREAKING", "breaking", "bugfix", ""})
    EXPECT_EQ(commands.ok_json("parse_change_type", {{"commitType", word}})["data"], "Chore") << word;
  EXPECT_EQ(commands.ok_json("parse_change_type", {{"commitType", "ci"}})["data"], "Ci");
  // These titles are worded separately from the headings of the rendered changelog, where Perf
  // appears as "Performance".
  EXPECT_EQ(commands.ok_json("get_change_type_title", {{"changeType", "Perf"}})["data"], "Performance Improvements");
  EXPECT_EQ(commands.ok_json("get_change_type_title", {{"changeType", "Ci"}})["data"], "Continuous Integration");
  EXPECT_EQ(commands.ok_json("get_change_type_title", {{"changeType", "Refactor"}})["data"], "Code Refactoring");
  // This argument must be one of the listed variant names. A lower-case "feature" is refused while
  // the arguments are read, with no fallback as in parse_change_type.
  EXPECT_TRUE(commands.error("get_change_type_title", {{"changeType", "feature"}})
                  .ends_with("unknown variant `feature`, expected one of `Feature`, `Fix`, `Breaking`, `Docs`, "
                             "`Style`, `Refactor`, `Test`, "
                             "`Chore`, `Perf`, `Ci`, `Build`"));
  EXPECT_EQ(commands.ok("parse_commits_to_changes", {{"commits", {"feat(api): add login", "b"}}}),
            R"({"success":true,"data":[{"commit_hash":"abc123","commit_message":"feat(api): add login",)"
            R"("change_type":"Chore","scope":null,"description":"Change","author":"Developer","date":"2024-01-01"},)"
            R"({"commit_hash":"abc123","commit_message":"b","change_type":"Chore","scope":null,"description":"Change",)"
            R"("author":"Developer","date":"2024-01-01"}],"error":null})");
  // A change may also be sent as a plain array, matched by position: hash, message, type, scope,
  // description, author, date. Null stands for no scope.
  Json change = Json::array({"h", "m", "Fix", nullptr, "d", "a", "2024-01-01"});
  EXPECT_EQ(commands.ok("generate_version_changelog", {{"version", "1.4.0"}, {"changes", Json::array({change})}}),
            R"({"success":true,"data":"## [1.4.0] - 2024-01-01\n\n","error":null})");
  // Removes the date at index 6; the array form needs all seven elements, so six are an error.
  change.erase(6);
  EXPECT_EQ(commands.error("generate_version_changelog", {{"version", "1.4.0"}, {"changes", Json::array({change})}}),
            "invalid args `changes` for command `generate_version_changelog`: invalid length 6, expected struct "
            "ChangeEntry with 7 elements");
  EXPECT_EQ(commands.ok("update_changelog_file", {{"changelog", "x"}}), R"({"success":true,"data":null,"error":null})");
  EXPECT_FALSE(fs::exists(repo.work() / "CHANGELOG.md"));
}

TEST_F(Changelog, WritesOnTopInsideTheRepository) {
  // No candidate: a new file here, git not asked.
  ASSERT_TRUE(update_changelog_file(test::outside(), "# one\n"));
  EXPECT_EQ(test::read_file(repo.work() / "CHANGELOG.md"), "# one\n");
  ASSERT_TRUE(update_changelog_file(test::outside(), "# two\n"));
  // New text goes on top, followed by two newlines and then the old content, which is kept as it
  // was.
  EXPECT_EQ(test::read_file(repo.work() / "CHANGELOG.md"), "# two\n\n\n# one\n");
  { std::ofstream(repo.work() / "CHANGELOG.md", std::ios::trunc); }
  // The file exists but is empty, so the text is written without the two separating newlines.
  ASSERT_TRUE(update_changelog_file(test::outside(), "# three\n"));
  EXPECT_EQ(test::read_file(repo.work() / "CHANGELOG.md"), "# three\n");

  // From the back-end folder the project's CHANGELOG.md one level up is used.
  fs::create_directories(repo.work() / "src-vessa");
  // Nests inside the fixture's own working directory and ends first, at the close of this test
  // body.
  ScopedCwd backend(repo.work() / "src-vessa");
  ASSERT_TRUE(update_changelog_file(test::outside(), "# four\n"));
  EXPECT_EQ(test::read_file(repo.work() / "CHANGELOG.md"), "# four\n\n\n# three\n");
  EXPECT_FALSE(fs::exists(repo.work() / "src-vessa" / "CHANGELOG.md"));
}

TEST_F(Changelog, ALinkInsideTheRepositoryIsWrittenThrough) {
  fs::create_directories(repo.work() / "docs");
  std::ofstream(repo.work() / "docs" / "CHANGELOG.md") << "# old\n";
  // The relative target is resolved from the folder holding the link, so it leads to docs inside
  // the repository.
  fs::create_symlink("docs/CHANGELOG.md", repo.work() / "CHANGELOG.md");
  ASSERT_TRUE(update_changelog_file(test::outside(), "# new\n"));
  // A writer that replaced the path itself would leave a regular file here and the old text
  // untouched in docs; the link has to survive and its target has to change.
  EXPECT_TRUE(fs::is_symlink(repo.work() / "CHANGELOG.md"));
  EXPECT_EQ(test::read_file(repo.work() / "docs" / "CHANGELOG.md"), "# new\n\n\n# old\n");
}

TEST_F(Changelog, RefusesFilesOutsideTheRepository) {
  // A sibling folder whose name merely begins like the repository's is outside.
  const fs::path sibling = repo.work().string() + "2";
  fs::create_directories(sibling);
  std::ofstream(sibling / "CHANGELOG.md") << "theirs";
  fs::create_symlink(sibling / "CHANGELOG.md", repo.work() / "CHANGELOG.md");
  auto r = update_changelog_file(test::outside(), "# mine\n");
  ASSERT_FALSE(r);
  // The message names the path as it was tried, not the place the link leads to.
  EXPECT_EQ(r.error().text(), "CHANGELOG.md at CHANGELOG.md lies outside the Git repository and was not changed");
  EXPECT_EQ(test::read_file(sibling / "CHANGELOG.md"), "theirs");

  // A CHANGELOG.md exists here, so the repository root is needed before writing, and the call
  // fails as there is none. Without a candidate file git would not be asked at all.
  test::TempDir outside;
  std::ofstream(outside.path() / "CHANGELOG.md") << "x";
  ScopedCwd away(outside.path());
  EXPECT_EQ(update_changelog_file(test::outside(), "# y\n").error().text(), "Failed to get Git repository root");
}

}  // namespace
}  // namespace halvo::release
