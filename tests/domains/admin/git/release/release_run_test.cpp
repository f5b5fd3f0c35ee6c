// The release run and the smart commit on real repositories with a bare
// origin, the release run from the back-end folder "src-vessa".
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "domains/admin/git/release/services/smart_commit.h"
#include "testkit/outside.h"
#include "platform/env/env.h"
#include "release_fixture.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

// Strips only the end. The leading blank of a porcelain line such as " M src-vessa/main.rs" is
// part of the value compared and has to stay.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Each test starts with a small project, committed and pushed, and with the current directory in
// "src-vessa". The files a release changes lie one level up, so every run has to find the project
// folder first.
class ReleaseRun : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  // The members are set up before this body runs, so "src-vessa" already exists when main.rs is
  // written. An ofstream creates no folders and would fail silently.
  ReleaseRun() {
    repo.git_ok({"config", "user.name", "Rel Tester"});
    repo.git_ok({"config", "user.email", "rel@example.invalid"});
    write("version.txt", "1.2.3\n");
    // The keys are deliberately out of alphabetical order, so that the rewrite during a release
    // becomes visible.
    write("package.json", R"({"version": "1.2.3", "name": "app", "dependencies": {"b": "1", "a": "2"}})");
    write("CHANGELOG.md", "# Old\n");
    write("src-vessa/main.rs", "fn main() {}\n");
    repo.git_ok({"add", "-A"});
    repo.git_ok({"commit", "-q", "-m", "feat(core): first feature"});
    repo.git_ok({"push", "-q", "origin", "main"});
  }
  void write(const std::string& relative, const std::string& content) {
    std::ofstream(repo.work() / relative, std::ios::binary) << content;
  }
  std::string read(const std::string& relative) { return test::read_file(repo.work() / relative); }
  // Every field of the options, `changes` over the defaults (checks skipped).
  static Json options(const Json& changes) {
    Json config{{"release_type", "Patch"},       {"version", nullptr},          {"commit_message", nullptr},
                {"tag_message", nullptr},        {"branch_name", nullptr},      {"push_to_remote", true},
                {"create_github_release", false}, {"generate_changelog", true}, {"skip_validation", true}};
    // Replaces whole top-level keys and keeps the remaining defaults, so a test names only what it
    // changes.
    config.update(changes);
    return config;
  }
  Json release(const Json& changes) { return commands.ok_json("execute_release", {{"config", options(changes)}}); }
  std::string head() { return trimmed(repo.git_ok({"rev-parse", "HEAD"})); }

  GitSandbox repo;
  // The value is never read. The member exists so that the folder is made between the two others:
  // after the sandbox, which it needs, and before cwd, which enters it. Reordering these members
  // breaks the fixture.
  bool made_ = fs::create_directories(repo.work() / "src-vessa");
  ScopedCwd cwd{repo.work() / "src-vessa"};
};

TEST_F(ReleaseRun, MinorReleaseWritesCommitsTagsAndPushes) {
  write(".env", "SECRET=1\n");  // untracked: must not be committed
  write("src-vessa/main.rs", "fn main() { changed(); }\n");  // tracked, not staged by the run
  auto answer = release({{"release_type", "Minor"}});
  ASSERT_TRUE(answer["success"].get<bool>()) << answer;
  const auto& r = answer["data"];
  EXPECT_TRUE(r["success"].get<bool>()) << r;
  // A minor release of 1.2.3 raises the middle number and sets the last one to zero.
  EXPECT_EQ(r["version"], "1.3.0");
  EXPECT_EQ(r["tag_name"], "v1.3.0");
  EXPECT_EQ(r["branch_name"], "main");
  EXPECT_EQ(r["commit_hash"], head());
  EXPECT_EQ(r["errors"], Json::array());
  EXPECT_EQ(r["warnings"], Json::array());
  EXPECT_TRUE(r["release_time"].is_number_unsigned());
  EXPECT_TRUE(r["validation_results"]["overall_passed"].get<bool>());

  // The file is replaced by the bare version, so the newline it had at the end is gone.
  EXPECT_EQ(read("version.txt"), "1.3.0");
  // package.json is parsed and written anew: keys sorted at every level, two spaces of
  // indentation, no newline at the end.
  EXPECT_EQ(read("package.json"),
            "{\n  \"dependencies\": {\n    \"a\": \"2\",\n    \"b\": \"1\"\n  },\n  \"name\": \"app\",\n"
            "  \"version\": \"1.3.0\"\n}");
  const auto changelog = read("CHANGELOG.md");
  EXPECT_TRUE(changelog.starts_with("# Changelog for v1.3.0\n\n")) << changelog;
  // No tag v1.2.3 exists in this test, so the entry reaches back to the first commit.
  EXPECT_NE(changelog.find("- feat(core): first feature\n"), std::string::npos);
  EXPECT_TRUE(changelog.ends_with("\n\n# Old\n"));
  // The answer carries only the new entry. In the file it goes on top, with a blank line between
  // it and the older text.
  EXPECT_EQ(r["changelog"].get<std::string>() + "\n\n# Old\n", changelog);
  EXPECT_FALSE(fs::exists(repo.work() / "src-vessa" / "CHANGELOG.md"));

  EXPECT_EQ(trimmed(repo.git_ok({"log", "-1", "--format=%s"})), "chore: release version 1.3.0");
  EXPECT_EQ(trimmed(repo.git_ok({"show", "--name-only", "--format=", "HEAD"})),
            "CHANGELOG.md\npackage.json\nversion.txt");
  // The blank before M means main.rs is changed but not staged, so the run left it alone, as it
  // did the untracked .env.
  EXPECT_EQ(trimmed(repo.git_ok({"status", "--porcelain"})), " M src-vessa/main.rs\n?? .env");
  EXPECT_TRUE(repo.origin_has_tag("v1.3.0"));
  // An annotated tag is an object of its own with its own hash. The ^{commit} suffix follows it to
  // the commit, which is what can be compared with HEAD.
  EXPECT_EQ(trimmed(repo.git_ok({"rev-parse", "v1.3.0^{commit}"})), head());
  EXPECT_EQ(trimmed(repo.git_ok({"for-each-ref", "--format=%(contents:subject)", "refs/tags/v1.3.0"})),
            "Release version 1.3.0");
  // ls-remote prints the hash, a tab and the ref name, so the first 40 characters are the hash.
  EXPECT_EQ(trimmed(repo.git_ok({"ls-remote", repo.origin().string(), "refs/heads/main"})).substr(0, 40), head());

  // The same version again: the tag exists, and the run says so.
  auto again = release({{"version", "1.3.0"}, {"commit_message", "chore: again"}});
  ASSERT_TRUE(again["success"].get<bool>()) << again;
  // The version files already say 1.3.0, but the new changelog entry gives the commit something to
  // hold. Only the tag fails, and that is listed in "errors" while the outer envelope still
  // reports success.
  const auto& a = again["data"];
  EXPECT_FALSE(a["success"].get<bool>());
  ASSERT_EQ(a["errors"].size(), 1u) << a;
  EXPECT_TRUE(a["errors"][0].get<std::string>().starts_with("Failed to create tag v1.3.0: ")) << a;
  EXPECT_EQ(trimmed(repo.git_ok({"log", "-1", "--format=%s"})), "chore: again");
}

// A release's changelog entry holds the commits since the release the version
// files name, where that release has its tag, as git's log lists them; the
// file grows by that entry alone. The run's console lines go to standard
// error: a caller reading the JSON answer on standard output gets it alone.
TEST_F(ReleaseRun, TheEntryHoldsTheCommitsSinceThePreviousRelease) {
  // The tag is "v" plus the version in the version files. It marks where the entry starts.
  repo.git_ok({"tag", "v1.2.3"});
  // Writing the subject into main.rs gives each commit a change, and -a picks it up because the
  // file is tracked.
  auto commit = [&](const std::string& subject, const std::string& author) {
    write("src-vessa/main.rs", subject + "\n");
    repo.git_ok({"commit", "-q", "-a", "--author", author + " <a@example.invalid>", "-m", subject});
  };
  commit("fix: crash on 'tool -h | tool'", "Bea | B");
  commit("feat(api): export", "Cy");
  // Read before the release runs, so the range does not yet include the release's own commit.
  const auto subjects = testing::git_lines(repo, {"log", "--format=%s", "v1.2.3..HEAD"});
  ASSERT_EQ(subjects.size(), 2u);

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Only this call runs between starting the captures and reading them, so the captured text is
  // the run's own.
  auto answer = release({{"release_type", "Patch"}});
  const auto out = ::testing::internal::GetCapturedStdout();
  const auto err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("🔍 Path check: '"), std::string::npos) << err;
  EXPECT_NE(err.find("✅ Changelog successfully updated\n"), std::string::npos) << err;
  EXPECT_NE(err.find("✅ Successfully pushed main branch and tags to remote\n"), std::string::npos) << err;

  ASSERT_TRUE(answer["data"]["success"].get<bool>()) << answer;
  const auto entry = answer["data"]["changelog"].get<std::string>();
  EXPECT_TRUE(entry.starts_with("# Changelog for v1.2.4\n\n")) << entry;
  EXPECT_NE(entry.find("## 🐛 Bug Fixes\n\n- fix: crash on 'tool -h | tool'\n\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("## ✨ Features\n\n- feat(api): export\n\n"), std::string::npos) << entry;
  EXPECT_EQ(entry.find("first feature"), std::string::npos) << "a commit of the previous release: " << entry;
  EXPECT_NE(entry.find("## Contributors\n\n"), std::string::npos);
  for (auto name : {"- Bea | B\n", "- Cy\n"}) EXPECT_NE(entry.find(name), std::string::npos) << name;
  // Rel Tester wrote the first commit, which is before the tag, and the release commit, which is
  // made after the entry is written. Neither may bring the name in.
  EXPECT_EQ(entry.find("- Rel Tester\n"), std::string::npos) << entry;
  EXPECT_EQ(read("CHANGELOG.md"), entry + "\n\n# Old\n");

  // The next release starts from the tag this one made.
  commit("docs: usage", "Dee");
  auto next = release({{"release_type", "Patch"}});
  ASSERT_TRUE(next["data"]["success"].get<bool>()) << next;
  const auto second = next["data"]["changelog"].get<std::string>();
  // v1.2.5~1 is the commit just before the second release commit, and the range excludes v1.2.4
  // itself. What is left is the one commit between the two releases.
  EXPECT_EQ(testing::git_lines(repo, {"log", "--format=%s", "v1.2.4..v1.2.5~1"}),
            (std::vector<std::string>{"docs: usage"}));
  EXPECT_NE(second.find("## 📚 Documentation\n\n- docs: usage\n\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("export"), std::string::npos) << second;
  // Entries pile up newest first, and the earlier ones are kept character for character.
  EXPECT_EQ(read("CHANGELOG.md"), second + "\n\n" + entry + "\n\n# Old\n");
}

TEST_F(ReleaseRun, SoftFailuresAreListedAndHardOnesEndTheRun) {
  // No push: a warning. No changelog: nothing staged for it.
  auto quiet = release({{"version", "2.0.0-rc1"}, {"push_to_remote", false}, {"generate_changelog", false},
                        {"tag_message", "RC"}});
  // The given version wins over release_type, which is still "Patch" here: 1.2.3 becomes
  // 2.0.0-rc1, not 1.2.4.
  const auto& q = quiet["data"];
  EXPECT_TRUE(q["success"].get<bool>()) << quiet;
  EXPECT_EQ(q["warnings"], Json::array({"Skipping push to remote (disabled in config)"}));
  EXPECT_TRUE(q["changelog"].is_null());
  EXPECT_EQ(read("CHANGELOG.md"), "# Old\n");
  EXPECT_TRUE(repo.local_has_tag("v2.0.0-rc1"));
  EXPECT_FALSE(repo.origin_has_tag("v2.0.0-rc1"));

  // A push that git refuses: the debug form of its standard error.
  repo.git_ok({"remote", "remove", "origin"});
  auto rejected = release({{"release_type", "Patch"}, {"generate_changelog", false}, {"version", "2.0.1"}});
  const auto& p = rejected["data"];
  EXPECT_FALSE(p["success"].get<bool>());
  ASSERT_EQ(p["errors"].size(), 1u) << p;
  EXPECT_TRUE(p["errors"][0].get<std::string>().starts_with("Failed to push main branch to remote: Some(\"")) << p;
  // In the debug form git's final line break is written as a backslash and an n, so the text ends
  // with those two characters, a quote and a bracket.
  EXPECT_TRUE(p["errors"][0].get<std::string>().ends_with("\\n\")")) << p;
  // A failed push undoes nothing: the files are written and the commit is made. That is why the
  // next run with 2.0.1 finds nothing to commit.
  EXPECT_EQ(read("version.txt"), "2.0.1");

  // Nothing to commit: a hard failure, with git's empty standard error quoted.
  auto nothing = release({{"version", "2.0.1"}, {"generate_changelog", false}});
  EXPECT_FALSE(nothing["success"].get<bool>());
  EXPECT_TRUE(nothing["data"].is_null());
  // git puts its "nothing to commit" text on standard output, so the quoted standard error is
  // empty.
  EXPECT_EQ(nothing["error"], "Failed to create commit: Some(\"\")");

  // A current version that is no version: refused before anything is written.
  write("version.txt", "one\n");
  // With package.json gone, version.txt is the only version file left, and its "one" must be what
  // the run reads.
  fs::remove(repo.work() / "package.json");
  auto invalid = release({{"release_type", "Major"}});
  EXPECT_EQ(invalid["error"], "Invalid version format");
  EXPECT_EQ(read("version.txt"), "one\n");

  // A failing check ends the run before anything is written.
  auto checked = release({{"version", "9.9.9"}, {"skip_validation", false}});
  EXPECT_EQ(checked["error"], "Pre-release validation failed");
  EXPECT_EQ(read("version.txt"), "one\n");

  // An unknown release type is refused while the arguments are read, before any release step, so
  // there is no envelope to look into.
  EXPECT_TRUE(commands.error("execute_release", {{"config", options({{"release_type", "Huge"}})}})
                  .starts_with("invalid args `config` for command `execute_release`: "));
}

TEST_F(ReleaseRun, WithNoVersionFileOrChangelogItCommitsTrackedChangesOnly) {
  // git rm also stages the deletions, so the release commit has something to hold although no
  // version file is left to write.
  repo.git_ok({"rm", "-q", "version.txt", "package.json"});
  write("src-vessa/main.rs", "fn main() { changed(); }\n");
  write(".env", "SECRET=1\n");
  auto answer = release({{"version", "4.0.0"}, {"generate_changelog", false}});
  EXPECT_TRUE(answer["data"]["success"].get<bool>()) << answer;
  // package.json and version.txt are listed here as deletions. main.rs is included too, unlike in
  // the minor release above, where only the files the run had written were committed.
  EXPECT_EQ(trimmed(repo.git_ok({"show", "--name-only", "--format=", "HEAD"})),
            "package.json\nsrc-vessa/main.rs\nversion.txt");
  EXPECT_EQ(trimmed(repo.git_ok({"status", "--porcelain"})), "?? .env");
}

TEST_F(ReleaseRun, OneReleaseAtATime) {
  // A remote that never answers holds the first run in its push.
  git::testing::SilentServer stalled;
  // Has to be in place before the runs start. It ends the stalled push after three seconds, long
  // enough for the second run to meet the first.
  env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "3");
  repo.git_ok({"remote", "set-url", "origin", stalled.url()});
  // Returns without waiting for the answer, so that the two runs can overlap; release() would
  // finish one before the other began.
  auto start = [&](std::string version) {
    return commands.start("execute_release",
                          {{"config", options({{"version", version}, {"generate_changelog", false}})}});
  };
  auto first = start("3.0.0");
  auto second = start("3.0.1");
  auto a = Json::parse(*first.get());
  auto b = Json::parse(*second.get());
  const bool a_refused = a["error"] == "A release is already running";
  const bool b_refused = b["error"] == "A release is already running";
  // Which run gets in first is not fixed. Two different flags mean exactly one was refused, and
  // the other is then examined.
  EXPECT_NE(a_refused, b_refused) << a << "\n" << b;
  const auto& ran = a_refused ? b : a;
  EXPECT_TRUE(ran["success"].get<bool>()) << ran;
  EXPECT_TRUE(ran["data"]["errors"][0].get<std::string>().starts_with("Failed to push main branch to remote: "));
  // Once it has ended, the next run is free to go.
  repo.git_ok({"remote", "set-url", "origin", repo.origin().string()});
  // A version neither earlier run used: the one that ran stopped only at its push, so its commit
  // and tag may already stand.
  auto later = release({{"version", "3.1.0"}, {"generate_changelog", false}});
  EXPECT_TRUE(later["data"]["success"].get<bool>()) << later;
}

// Unlike the release fixture, this one does not change the current directory. How the repository
// is found is itself under test, so each test picks its own folder.
class SmartCommit : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  SmartCommit() {
    repo.git_ok({"config", "user.name", "Rel Tester"});
    repo.git_ok({"config", "user.email", "rel@example.invalid"});
    repo.commit("first", 10);
    repo.git_ok({"push", "-q", "origin", "main"});
  }
  Json commit(const std::string& message, bool auto_stage) {
    return commands.ok_json("create_smart_commit", {{"message", message}, {"autoStage", auto_stage}});
  }
  std::string last_message() { return trimmed(repo.git_ok({"log", "-1", "--format=%B"})); }

  GitSandbox repo;
  // Removes the variable for the length of a test. A value set on the machine would otherwise
  // decide which repository is committed to.
  env::ScopedOverride folder{"GIT_REPOSITORY_PATH", std::nullopt};
};

TEST_F(SmartCommit, SplitsTheMessage) {
  using V = std::vector<std::string>;
  // The message is split at the first blank line, and each part is trimmed and passed as its own
  // -m.
  EXPECT_EQ(smart_commit_arguments("s\n\n  body  "), (V{"commit", "-m", "s", "-m", "body"}));
  // Only the outer whitespace goes: the extra blank lines before "para" vanish, while the
  // indentation of "two" inside the body stays.
  EXPECT_EQ(smart_commit_arguments("  s\nmore\n\n\n\n  para\n  two  \n"),
            (V{"commit", "-m", "s\nmore", "-m", "para\n  two"}));
  // The split comes before the trimming. Trimmed first, this message would lose its blank line and
  // yield a single -m.
  EXPECT_EQ(smart_commit_arguments("s\n\n"), (V{"commit", "-m", "s", "-m", ""}));
  // "\r\n\r\n" contains no two adjacent "\n", so it does not count as a blank line and the text
  // stays one part. The line ending at the very end is still trimmed.
  EXPECT_EQ(smart_commit_arguments("s\r\n\r\nbody\r\n"), (V{"commit", "-m", "s\r\n\r\nbody"}));
  EXPECT_EQ(smart_commit_arguments("\t \n"), (V{"commit", "-m", ""}));
}

TEST_F(SmartCommit, StagesCommitsAndPushes) {
  ScopedCwd cwd(repo.work());
  repo.git_ok({"checkout", "-q", "-b", "feature"});
  std::ofstream(repo.work() / "new.txt") << "new";
  auto first = commit("s\n\n  body  ", true);
  EXPECT_EQ(first, (Json{{"success", true}, {"data", nullptr}, {"error", nullptr}})) << first;
  EXPECT_EQ(last_message(), "s\n\nbody");
  // The new branch had no upstream, so the push must have set one as well as sent the commit.
  EXPECT_EQ(trimmed(repo.git_ok({"rev-parse", "--abbrev-ref", "feature@{upstream}"})), "origin/feature");
  EXPECT_EQ(trimmed(repo.git_ok({"ls-remote", repo.origin().string(), "refs/heads/feature"})).substr(0, 40),
            trimmed(repo.git_ok({"rev-parse", "HEAD"})));

  // With nothing staged, git refuses the commit.
  auto nothing = commit("empty", false);
  // The first commit took in the only change and auto-staging is off, so the index equals HEAD.
  EXPECT_FALSE(nothing["success"].get<bool>());
  EXPECT_TRUE(nothing["error"].get<std::string>().starts_with("Failed to create commit: ")) << nothing;

  // A push the remote refuses: the commit stands, the reason is told.
  repo.git_ok({"remote", "set-url", "origin", (repo.root() / "missing.git").string()});
  std::ofstream(repo.work() / "new.txt") << "newer";
  auto refused = commit("second", true);
  // Success and an error text appear together here. A caller that looks only at "success" would
  // miss that the push failed.
  EXPECT_TRUE(refused["success"].get<bool>());
  EXPECT_TRUE(refused["error"].get<std::string>().starts_with("Commit successful but push failed: ")) << refused;
  EXPECT_EQ(last_message(), "second");
}

TEST_F(SmartCommit, FindsTheRepositoryFolder) {
  fs::create_directories(repo.work() / "deep" / "er");
  {
    ScopedCwd cwd(repo.work() / "deep" / "er");
    // Both sides are made canonical because the temporary path may run through a symbolic link and
    // be spelled differently.
    EXPECT_EQ(fs::canonical(smart_commit_folder(test::process_outside()).value()), fs::canonical(repo.work()));
  }
  test::TempDir outside;
  {
    ScopedCwd cwd(outside.path());
    // Where git finds no repository (the temporary folder may lie inside one), its words say why.
    auto said = repo.git({"rev-parse", "--show-toplevel"}, outside.path());
    if (!said.success()) {
      ASSERT_FALSE(said.err.empty());
      auto answer = commit("x", true);
      EXPECT_EQ(answer["error"], "Not a git repository: " + said.err);
      EXPECT_FALSE(answer["success"].get<bool>());
      EXPECT_EQ(smart_commit_folder(test::process_outside()).error().text(), "Not a git repository: " + said.err);
    }
    // The overrides in this block stack: each hides the one before and they end in reverse order.
    // The current directory stays outside throughout, so from here on the variable decides the
    // folder.
    env::ScopedOverride configured("GIT_REPOSITORY_PATH", outside.path().string());
    EXPECT_EQ(commit("x", true)["error"], "Not a git repository: " + outside.path().string());
    env::ScopedOverride missing("GIT_REPOSITORY_PATH", (outside.path() / "gone").string());
    // A configured folder that does not exist gives a different message from one that exists
    // without being a repository, as checked just above.
    EXPECT_TRUE(commit("x", true)["error"].get<std::string>().starts_with("Failed to verify git repository: "));
    env::ScopedOverride repository("GIT_REPOSITORY_PATH", repo.work().string());
    // Written by its full path, since the current directory is elsewhere. The commit that follows
    // can only succeed in the configured repository.
    std::ofstream(repo.work() / "from-env.txt") << "x";
    EXPECT_TRUE(commit("from env", true)["success"].get<bool>());
    EXPECT_EQ(last_message(), "from env");
  }
  // A wrong type or a missing field is refused while the arguments are read, so these two calls
  // never get as far as looking for a repository.
  EXPECT_TRUE(commands.error("create_smart_commit", {{"message", "m"}, {"autoStage", "yes"}})
                  .starts_with("invalid args `autoStage` for command `create_smart_commit`: "));
  EXPECT_TRUE(commands.error("create_smart_commit", {{"autoStage", true}})
                  .starts_with("invalid args `message` for command `create_smart_commit`: "));
}

}  // namespace
}  // namespace halvo::release
