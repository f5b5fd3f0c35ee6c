/*
 * Runs the Git clean-up commands against a real sandbox repository with an origin and checks their
 * answers, the index, the disk and the shared state. The commands work through one
 * GitCleanupState: the configuration is loaded first, the analysis fills its slot from it, and the
 * steps, validation and simulation read that analysis, while a push reads the stored git info.
 * Tests therefore call the commands in that order, or fill the slots by hand to reach one case.
 * Where the git calls themselves matter, a FakeRunner records or answers them in place of the
 * system runner. Expected texts are compared exactly, German messages and JSON key order included.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <future>
#include <thread>

#include "domains/admin/git/cleanup/register.h"
#include "domains/admin/git/cleanup/core/analysis.h"
#include "domains/admin/git/cleanup/core/cleanup.h"
#include "domains/admin/git/cleanup/core/tracked_paths.h"
#include "domains/admin/git/cleanup/interface/git.h"
#include "domains/admin/git/git_sandbox.h"
#include "platform/env/env.h"
#include "support/json/json.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;
using Json = json::Value;
using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using Paths = std::vector<std::string>;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A repository with an origin as the current directory, git's identity set in
// the repository only, and the clean-up commands bound with their state.
class CleanupRepository : public ::testing::Test {
 protected:
  // Runs after all members are built, so the sandbox exists and is the current directory. The
  // tests keep their own pointer to the managed state, which lets them read or fill slots behind
  // the commands' back.
  CleanupRepository() {
    repo.git_ok({"config", "user.name", "Ada Tester"});
    repo.git_ok({"config", "user.email", "ada@example.invalid"});
    commands.app().manage(state);
  }

  // Creates missing parent folders and replaces an existing file. Tests that rewrite a tracked
  // file pick a new length, such as src/main.js going from 3 to 9 bytes, so that git sees a
  // change.
  void write(const std::string& rel, std::size_t bytes) {
    fs::create_directories((repo.work() / rel).parent_path());
    std::ofstream(repo.work() / rel) << std::string(bytes, 'x');
  }
  // Tracks node_modules/a.js (10 B), node_modules/b.js (20 B) and app.log (5 B).
  void commit_ignorable_files() {
    write("node_modules/a.js", 10);
    write("node_modules/b.js", 20);
    write("app.log", 5);
    write("src/main.js", 3);
    repo.git_ok({"add", "-A"});
    repo.git_ok({"commit", "-q", "-m", "start"});
  }
  // Reads the index, not the disk: a file removed with --cached disappears here although it still
  // exists. Paths come in git's byte order, each followed by a newline, which the expected strings
  // rely on.
  std::string tracked() { return repo.git_ok({"ls-files"}); }

  // Member order matters. The two overrides come before the sandbox so that its first git call
  // already ignores the user's and the system's configuration, and the working directory is left
  // before the sandbox is destroyed.
  env::ScopedOverride global{"GIT_CONFIG_GLOBAL", "/dev/null"};
  env::ScopedOverride system{"GIT_CONFIG_NOSYSTEM", "1"};
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
  // Declared before the harness and shared with it, so the slots can still be read after a command
  // has failed.
  std::shared_ptr<GitCleanupState> state = std::make_shared<GitCleanupState>();
  test::CommandHarness commands{halvo::test::process_outside(), {register_cleanup_commands}};
};

TEST_F(CleanupRepository, AnalysisListsTrackedFilesThatShouldBeIgnored) {
  commit_ignorable_files();
  // The analysis takes its patterns from the stored configuration, so before get_cleanup_config
  // has run it fails instead of falling back to defaults.
  EXPECT_EQ(commands.error("analyze_git_cleanup_repository"), "Cleanup-Konfiguration nicht verfügbar");
  auto config = commands.ok_json("get_cleanup_config");
  EXPECT_EQ(config["exclude_patterns"].size(), 17u);
  EXPECT_EQ(commands.ok_json("get_cleanup_config"), config);

  // Compared as raw text to fix key order and sorting too. The size is 10 + 20 + 5 = 35, and of
  // the 17 patterns only the two with matches appear.
  EXPECT_EQ(commands.invoke("analyze_git_cleanup_repository"),
            R"({"tracked_files":["app.log","node_modules/a.js","node_modules/b.js"],"total_size":35,)"
            R"("patterns":{"*.log":["app.log"],"node_modules":["node_modules/a.js","node_modules/b.js"]}})");

  // A file two patterns match is listed once and counted twice; a deleted one counts 0.
  write("node_modules/debug.log", 7);
  write("grüße.log", 4);
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "more"});
  // Deleted on disk only. The index still holds app.log, so it stays in the list, but there is no
  // file left to measure.
  fs::remove(repo.work() / "app.log");
  auto analysis = commands.ok_json("analyze_git_cleanup_repository");
  EXPECT_EQ(analysis["tracked_files"],
            Json({"app.log", "grüße.log", "node_modules/a.js", "node_modules/b.js", "node_modules/debug.log"}));
  // node_modules/debug.log adds its 7 bytes under "*.log" and again under "node_modules",
  // grüße.log adds 4 and the deleted app.log 0, which makes 48.
  EXPECT_EQ(analysis["total_size"], 10 + 20 + 7 + 7 + 4);
  EXPECT_EQ(analysis["patterns"]["*.log"], Json({"app.log", "grüße.log", "node_modules/debug.log"}));
}

// The joint listing decides each pattern as git does with a run of its own,
// over names and patterns chosen to sit on the edges of git's pathspec rules.
TEST_F(CleanupRepository, OneListingAgreesWithARunPerPattern) {
  // Names come in near pairs: "dist" is a file here and a folder in dist2, "x*y" stands beside
  // "xay" to tell a wildcard from a literal star, and "-dash.log" could pass for an option. The
  // sizes only make the files non-empty.
  for (const char* rel : {"node_modules/a.js", "web/node_modules/b.js", "node_modules_x/c.js", "dist", "distx/f",
                          "dist2/dist/g", "logs/a.log", "a.log", "b.log.txt", ".log", ".env", "web/.env",
                          ".env.test.local", ".env.local", "sub/x/y.js", "sub/z.js", "with space.txt", "grüße.tmp",
                          "x*y", "xay", "a?b", "q/r/s.temp", "build/out/o", "src/build/p", "Thumbs.db",
                          ".vscode/settings.json", ".vscode/other.json", "deep/target/t", "target", "-dash.log"})
    write(rel, std::strlen(rel));
  // Invalid UTF-8 in a tracked name: matched as git's bytes, answered in the
  // form every listing shows it in, git's quoted form.
  write("bad\xff.log", 3);
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "tree"});
  // Results are matched to patterns by position, so the repeated "*.log" (positions 4 and 25) and
  // the empty pattern each need an answer of their own.
  const std::vector<std::string> patterns{
      "node_modules", "node_modules/", "dist", "dist/", "*.log", ".env", ".env.*.local", "*.tmp", "sub/*.js",
      "sub/*",        "*/",            "*",    "?.log", "x*y",   "a?b",  "**/target",    "q/**", "build",
      "[ab].log",     ":(glob)**/*.log", "./dist", "sub//z.js", "sub/../dist", "/dist", "none", "*.log",
      "web\\.env", "-dash.log", ".vscode/settings.json", "Thumbs.db", "",     "b.log"};
  // Settings without GIT_LITERAL_PATHSPECS let the plain patterns share one listing;
  // tracked_paths_of below is the reference, one git run per pattern.
  const auto joint = tracked_paths_by_pattern(patterns, test::real_git(), test::FixedSettings{});
  ASSERT_EQ(joint.size(), patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i)
    EXPECT_EQ(joint[i], tracked_paths_of(patterns[i], test::real_git())) << "pattern \"" << patterns[i] << "\"";
  // Guards against both sides being wrong in the same way. A star crosses slashes in a pathspec,
  // so logs/a.log belongs here while b.log.txt does not, and the byte 0xff is shown as octal 377
  // inside quotes.
  EXPECT_EQ(joint[4], (Paths{"-dash.log", ".log", "a.log", "\"bad\\377.log\"", "logs/a.log"}));

  // From a folder below the top the same holds (names relative to it).
  ScopedCwd below{repo.work() / "sub"};
  const auto from_sub = tracked_paths_by_pattern(patterns, test::real_git(), test::FixedSettings{});
  for (std::size_t i = 0; i < patterns.size(); ++i)
    EXPECT_EQ(from_sub[i], tracked_paths_of(patterns[i], test::real_git())) << "below, pattern \"" << patterns[i] << "\"";
}

TEST_F(CleanupRepository, AnalysisNeedsTheRemoteAndKeepsTheLastResult) {
  commit_ignorable_files();
  commands.ok_json("get_cleanup_config");
  commands.ok_json("analyze_git_cleanup_repository");
  // Without an origin the remote query fails and so does the whole analysis. The slot must then
  // keep the earlier 35 bytes instead of being cleared.
  repo.git_ok({"remote", "remove", "origin"});
  EXPECT_EQ(commands.error("analyze_git_cleanup_repository"), "Remote konnte nicht abgefragt werden");
  EXPECT_EQ(state->with([](CleanupSlots& s) { return s.last_analysis->total_size; }), 35u);

  repo.git_ok({"remote", "add", "origin", repo.origin().string()});
  // Only the index loses these files; they stay on disk. The empty analysis that follows shows
  // that tracked files count, not existing ones.
  repo.git_ok({"rm", "-q", "--cached", "-r", "node_modules", "app.log"});
  repo.git_ok({"commit", "-q", "-m", "clean"});
  EXPECT_EQ(commands.invoke("analyze_git_cleanup_repository"), R"({"tracked_files":[],"total_size":0,"patterns":{}})");
  // A successful analysis that finds nothing replaces the old result, unlike the failed one above.
  EXPECT_EQ(state->with([](CleanupSlots& s) { return s.last_analysis->total_size; }), 0u);
}

TEST_F(CleanupRepository, StepsUntrackIgnoreAndCommit) {
  commit_ignorable_files();
  const Json none = nullptr;
  // A step that cannot run is still an answered command: the failure sits in success and message,
  // not in the command's error. Commit needs the analysis for its file count and patterns.
  auto before = commands.ok_json("execute_cleanup_step", {{"step", "Commit"}, {"options", none}});
  EXPECT_EQ(before["success"], false);
  EXPECT_EQ(before["message"], "Repository-Analyse nicht verfügbar");
  EXPECT_TRUE(before["details"].is_null());
  EXPECT_LT(before["duration_ms"].get<std::uint64_t>(), 1000u);

  commands.ok_json("get_cleanup_config");
  commands.ok_json("analyze_git_cleanup_repository");
  auto removed = commands.ok_json("execute_cleanup_step", {{"step", "RemoveFromIndex"}, {"options", none}});
  EXPECT_EQ(removed["message"], "Dateien erfolgreich aus Git-Index entfernt");
  EXPECT_EQ(removed["success"], true);
  // The removal works on the index alone, so the two size checks below must still find the files
  // on disk with their content.
  EXPECT_EQ(tracked(), "src/main.js\n");
  EXPECT_EQ(fs::file_size(repo.work() / "node_modules/b.js"), 20u);
  EXPECT_EQ(fs::file_size(repo.work() / "app.log"), 5u);

  auto ignored =
      commands.ok_json("execute_cleanup_step", {{"step", "UpdateGitignore"}, {"options", {{"use_template", "yes"}}}});
  EXPECT_EQ(ignored["success"], true) << ignored;
  // Only the patterns that matched something are written, in sorted order, right after a line that
  // ends in "UTC". The other configured patterns would show up between them and break this ending.
  auto gitignore = test::read_file(repo.work() / ".gitignore");
  EXPECT_TRUE(gitignore.ends_with("UTC\n*.log\nnode_modules\n")) << gitignore;

  auto committed = commands.ok_json("execute_cleanup_step", {{"step", "Commit"}, {"options", none}});
  EXPECT_EQ(committed["message"], "Commit erfolgreich erstellt");
  // The count 3 and the pattern list come from the stored analysis: app.log plus two files under
  // node_modules. One of the two closing newlines is added by git log itself.
  EXPECT_EQ(repo.git_ok({"log", "-1", "--format=%B"}),
            "🧹 chore: Clean up tracked files that should be ignored\n\n- Remove 3 files from git index\n"
            "- Update .gitignore with missing patterns\n- Patterns cleaned: *.log, node_modules\n\n"
            "Generated by Git Cleanup Tool v1.0.0\n\n");
  EXPECT_EQ(tracked(), ".gitignore\nsrc/main.js\n");
  // The untracked files still lie on disk, so an empty status also proves that the new .gitignore
  // covers them; otherwise they would be listed as untracked.
  EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), "");

  // The analysis still lists the removed files: they are out of the index already.
  auto again = commands.ok_json("execute_cleanup_step", {{"step", "RemoveFromIndex"}, {"options", none}});
  EXPECT_EQ(again["success"], true) << again;
  EXPECT_EQ(again["message"], "Dateien erfolgreich aus Git-Index entfernt");
  // With nothing changed since the last commit the step answers with a message of its own instead
  // of running into git's refusal.
  EXPECT_EQ(commands.ok_json("execute_cleanup_step", {{"step", "Commit"}, {"options", none}})["message"],
            "Keine Änderungen zu committen");
  // Step names are case-sensitive, and an unknown one is an error of the command, not a result
  // with success false.
  EXPECT_FALSE(commands.invoke("execute_cleanup_step", {{"step", "commit"}, {"options", none}}));
  // The options argument may be null but must not be left out.
  EXPECT_FALSE(commands.invoke("execute_cleanup_step", {{"step", "Commit"}}));
}

// The analysis runs git through the room's runner and asks the room's
// settings whether git reads pathspecs its own way: with
// GIT_LITERAL_PATHSPECS among them every pattern gets a listing of its own
// instead of the one joint listing.
TEST_F(CleanupRepository, AnalysisRunsGitThroughTheRoomAndReadsItsSettings) {
  commit_ignorable_files();
  // Every command goes on to the real git, so the answers are genuine, while the runner keeps a
  // record of the arguments.
  process::FakeRunner runner([](const process::Command& c) { return process::system_runner().run(c); });
  // Both rounds must give the same total of 35; only the number of listings may differ.
  for (bool literal : {false, true}) {
    test::FixedSettings settings;
    if (literal) settings.set("GIT_LITERAL_PATHSPECS", "1");
    test::CommandHarness room{[&](shell::Dispatcher& d) {
      register_cleanup_commands(d, test::process_outside().with_settings(settings).with_runner(runner));
    }};
    // The room shares the fixture's state, so the configuration loaded in it is the one its
    // analysis reads.
    room.app().manage(state);
    const auto patterns = room.ok_json("get_cleanup_config")["exclude_patterns"].get<Paths>();
    // The joint listing decides the plain patterns; every other one is listed alone.
    const auto alone = std::count_if(patterns.begin(), patterns.end(), [](const auto& p) { return !is_plain_pathspec(p); });
    // Otherwise both modes would run the same number of listings, and the count at the end could
    // not tell them apart.
    ASSERT_LT(alone + 1, static_cast<std::ptrdiff_t>(patterns.size()));
    // The runner serves both rounds and keeps all earlier calls, so counting starts from here.
    const auto before = runner.calls().size();
    EXPECT_EQ(room.ok_json("analyze_git_cleanup_repository")["total_size"], 35) << literal;
    const auto calls = runner.calls();
    std::size_t remote = 0, listings = 0;
    for (std::size_t i = before; i < calls.size(); ++i) {
      const auto& args = calls[i].args;
      remote += std::count(args.begin(), args.end(), "ls-remote");
      listings += std::count(args.begin(), args.end(), "ls-files");
    }
    EXPECT_EQ(remote, 1u) << literal;
    // In literal mode there is one ls-files per pattern. Otherwise there is one joint run plus one
    // for each pattern that is not plain.
    EXPECT_EQ(listings, literal ? patterns.size() : static_cast<std::size_t>(1 + alone)) << literal;
  }
}

// The fake runner starts no git process here; what is tested is how paths are gathered, split into
// batches and passed on as arguments.
TEST_F(CleanupRepository, RemovalTakesPathsLiterallyInBatches) {
  process::FakeRunner runner;
  auto git = test::git_through(runner);
  // Covers the ways a pattern and the map can miss each other: "unused" is in the map but not
  // asked for, and "missing" is asked for but not in the map. Neither adds a path or causes an
  // error.
  Json map = {{"node_modules", Json::array()}, {"*.log", {"a.log", "-b.log"}}, {"exact", Json::array()},
              {"unused", {"x"}}};
  for (int i = 0; i < 1150; ++i) map["node_modules"].push_back("node_modules/f" + std::to_string(i));
  for (int i = 0; i < 100; ++i) map["exact"].push_back("e" + std::to_string(i));

  EXPECT_EQ(remove_files_from_index({"node_modules", "*.log", "exact", "missing"}, map, git),
            "Dateien erfolgreich aus Git-Index entfernt");
  // 1252 paths: three removals of at most 500, then git asked which are left.
  auto calls = runner.calls();
  ASSERT_EQ(calls.size(), 6u);
  // Literal pathspecs keep a file called "*.log" from acting as a wildcard, and the closing "--"
  // keeps "-b.log" from being read as an option.
  const Paths rm{"--literal-pathspecs", "rm", "--cached", "--ignore-unmatch", "--quiet", "--"};
  const Paths ls{"--literal-pathspecs", "ls-files", "-z", "--"};
  std::size_t removed = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::equal(rm.begin(), rm.end(), calls[i].args.begin())) << i;
    ASSERT_TRUE(std::equal(ls.begin(), ls.end(), calls[3 + i].args.begin())) << i;
    // Each check asks about as many paths as the matching removal took: 500, 500 and 252.
    EXPECT_EQ(calls[i].args.size() - rm.size(), calls[3 + i].args.size() - ls.size());
    removed += calls[i].args.size() - rm.size();
    // No -r is passed, so a path that is a folder cannot take its whole content out of the index.
    EXPECT_EQ(std::count(calls[i].args.begin(), calls[i].args.end(), "-r"), 0);
    EXPECT_EQ(std::count(calls[i].args.begin(), calls[i].args.end(), "node_modules"), 0) << "no pattern";
  }
  EXPECT_EQ(calls[0].args.size() - rm.size(), 500u);
  EXPECT_EQ(removed, 1252u);
  // Paths follow the order of the patterns asked for. "exact" is the last one with paths in the
  // map, so its last entry ends the third batch.
  EXPECT_EQ(calls[2].args.back(), "e99");

  // An array, a plain string, an entry that is no list and a list holding a number are all refused
  // while the map is read. The call count stays at 6 because git is never started for them.
  for (Json bad : {Json::array(), Json("x"), Json({{"p", "not a list"}}), Json({{"p", {1}}})}) {
    auto r = remove_files_from_index({"p"}, bad, git);
    ASSERT_FALSE(r);
    EXPECT_THAT(r, HasError(StartsWith("Invalid files_map: ")));
  }
  EXPECT_EQ(runner.calls().size(), 6u);

  // With no paths to remove the answer is success, again without a git call.
  EXPECT_TRUE(remove_files_from_index({"a"}, Json::object(), git));
  EXPECT_EQ(runner.calls().size(), 6u);

  // git cannot say what is left: no success is claimed.
  process::FakeRunner unsure([](const process::Command& c) -> Result<process::Outcome> {
    // The removals report exit code 0 and only the check afterwards fails, so success cannot be
    // derived from the removal's exit code alone.
    if (std::find(c.args.begin(), c.args.end(), "ls-files") != c.args.end())
      return process::exited(128, "", "fatal: index file corrupt\n");
    return process::exited(0);
  });
  // Git's own message is carried along without its trailing newline.
  EXPECT_EQ(remove_files_from_index({"*.log"}, map, test::git_through(unsure)).error().text(),
            "Fehler beim Entfernen aus dem Git-Index: Git-Index nicht prüfbar: fatal: index file corrupt");
  // The prefix "Invalid files_map: " is 19 characters long; only it is compared, since the rest
  // describes the mismatch.
  EXPECT_EQ(commands.error("remove_from_index", {{"patterns", {"p"}}, {"filesMap", Json::array()}}).substr(0, 19),
            "Invalid files_map: ");
}

// Real names: a file called like the pattern among more than 100 that match
// it, and a name that is not UTF-8. What the step answers is what git's index
// holds afterwards: every path it was given is gone, the name that is not
// UTF-8 too (the analysis shows it in git's quoted form, which names its
// bytes); a text that names no file (that name with its bad byte replaced)
// is reported, never passed as done.
TEST_F(CleanupRepository, RemovalLeavesWhatItSaysAndSaysWhatItLeaves) {
  const std::string bad = "bad\377.tmp";
  // A real file whose name is also the pattern. Taken as a wildcard, removing this one path would
  // take the other logs with it.
  write("*.log", 1);
  for (int i = 0; i < 101; ++i) write("logs/run" + std::to_string(i) + ".log", 2);
  write("a.log", 3);
  write(bad, 4);
  write("ok.tmp", 5);
  write("src/main.js", 6);
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "start"});
  // With -z git writes raw bytes and ends every name with a NUL, so names are not quoted and find
  // always meets an end. An empty index skips the loop and gives an empty set.
  auto index = [&] {
    std::set<std::string> entries;
    const auto out = repo.git_ok({"ls-files", "-z"});
    for (std::size_t at = 0; at < out.size();) {
      const auto end = out.find('\0', at);
      entries.insert(out.substr(at, end - at));
      at = end + 1;
    }
    return entries;
  };
  // The same name with its byte 0xff replaced by U+FFFD, the three bytes EF BF BD, as a lossy
  // conversion to UTF-8 would leave it.
  const auto lossy_bad = std::string("bad\xEF\xBF\xBD.tmp");

  commands.ok_json("get_cleanup_config");
  auto analysis = commands.ok_json("analyze_git_cleanup_repository");
  // 101 numbered logs plus "*.log" and a.log make 103.
  ASSERT_EQ(analysis["patterns"]["*.log"].size(), 103u) << analysis["patterns"].dump();
  EXPECT_EQ(analysis["patterns"]["*.tmp"], Json({"\"bad\\377.tmp\"", "ok.tmp"}));

  auto step = commands.ok_json("execute_cleanup_step", {{"step", "RemoveFromIndex"}, {"options", nullptr}});
  EXPECT_EQ(step["success"], true) << step;
  // The quoted form from the analysis has to be turned back into the real bytes for this to hold;
  // passed on as it stands, it would name no file and the bad name would remain.
  EXPECT_EQ(index(), (std::set<std::string>{"src/main.js"}));
  // Restores the index from the last commit, since the step changed nothing but the index.
  repo.git_ok({"reset", "-q"});
  auto lossy = commands.invoke("remove_from_index", {{"patterns", {"*.tmp"}}, {"filesMap", {{"*.tmp", {lossy_bad}}}}});
  EXPECT_THAT(lossy, HasError("Fehler beim Entfernen aus dem Git-Index: Name nicht als UTF-8 übertragbar, nicht entfernt: " +
                              lossy_bad));
  EXPECT_EQ(index().count(bad), 1u);

  // The same through the command, and a path git refuses to remove alone:
  // reported as still in the index, with git's reason.
  repo.git_ok({"reset", "-q"});
  // Staged content that differs from both the commit and the file on disk makes git rm --cached
  // refuse, because that content would be lost.
  std::ofstream(repo.work() / "a.log") << "staged";
  repo.git_ok({"add", "a.log"});
  std::ofstream(repo.work() / "a.log") << "changed again";
  Json paths = analysis["patterns"]["*.log"];
  auto r = commands.invoke("remove_from_index", {{"patterns", {"*.log"}}, {"filesMap", {{"*.log", paths}}}});
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Fehler beim Entfernen aus dem Git-Index: ")));
  EXPECT_THAT(r, HasError(HasSubstr("staged content different")));
  EXPECT_THAT(r, HasError(EndsWith("; Noch im Git-Index: a.log")));
  auto left = index();
  // Of 106 tracked files the 102 other logs are gone although a.log was refused, which leaves the
  // 4 counted below.
  EXPECT_EQ(left.count("a.log"), 1u);
  EXPECT_EQ(left.count("*.log"), 0u);
  EXPECT_EQ(left.count("logs/run100.log"), 0u);
  EXPECT_EQ(left.size(), 4u);  // a.log, bad, ok.tmp, src/main.js
}

TEST_F(CleanupRepository, RemoveFromIndexTakesOnlyTheNamedPatterns) {
  commit_ignorable_files();
  // The map also holds node_modules/a.js, but its pattern is not named in the call, so that entry
  // must have no effect.
  auto r = commands.invoke(
      "remove_from_index",
      {{"patterns", {"*.log"}}, {"filesMap", {{"*.log", {"app.log"}}, {"node_modules", {"node_modules/a.js"}}}}});
  // The answer is JSON text, so a message comes with its quotation marks.
  EXPECT_EQ(r, "\"Dateien erfolgreich aus Git-Index entfernt\"");
  EXPECT_EQ(tracked(), "node_modules/a.js\nnode_modules/b.js\nsrc/main.js\n");
}

// One path of a batch that git will not or need not remove keeps none of the
// others in the index: a path taken out by hand or never tracked is no
// failure; one git refuses (staged changes of its own, a folder without -r) is
// reported after the others left.
TEST_F(CleanupRepository, OnePathOfABatchDoesNotHoldBackTheOthers) {
  // One row per situation: before prepares the index, paths go to the command, and the index is
  // compared with tracked_after whether an error is expected or not.
  struct Case {
    const char* name;
    std::function<void(GitSandbox&)> before;
    Paths paths;
    const char* error;  // a part of the error text, or none for success
    const char* tracked_after;
  };
  // "-x.log" is in every row as a path that can be removed, so a batch abandoned at its
  // troublesome path would show it as still tracked.
  const std::vector<Case> cases = {
      {"removed by hand", [](GitSandbox& r) { r.git_ok({"rm", "-q", "--cached", "app.log"}); },
       {"app.log", "-x.log"}, nullptr, "node_modules/a.js\nnode_modules/b.js\nsrc/main.js\n"},
      {"never tracked", [](GitSandbox&) {}, {"-x.log", "never.log", "app.log"}, nullptr,
       "node_modules/a.js\nnode_modules/b.js\nsrc/main.js\n"},
      {"staged changes of its own",
       [](GitSandbox& r) {
         std::ofstream(r.work() / "app.log") << "staged";
         r.git_ok({"add", "app.log"});
         std::ofstream(r.work() / "app.log") << "changed again";
       },
       {"-x.log", "app.log", "node_modules/a.js"}, "staged content different",
       "app.log\nnode_modules/b.js\nsrc/main.js\n"},
      {"a folder", [](GitSandbox&) {}, {"node_modules", "-x.log", "app.log"}, "recursively",
       "node_modules/a.js\nnode_modules/b.js\nsrc/main.js\n"},
  };
  commit_ignorable_files();
  write("-x.log", 2);
  // The "--" is needed because the name starts with a dash.
  repo.git_ok({"add", "--", "-x.log"});
  repo.git_ok({"commit", "-q", "-m", "dash"});
  // Every row and the step at the end start again from this tag, so no row depends on what an
  // earlier one removed.
  repo.git_ok({"tag", "start"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    repo.git_ok({"reset", "-q", "--hard", "start"});
    c.before(repo);
    // The paths are filed under "*.log" even when they do not match it, such as node_modules/a.js.
    // The command removes what the map lists and does not compare it with the pattern.
    auto r = commands.invoke("remove_from_index", {{"patterns", {"*.log"}}, {"filesMap", {{"*.log", c.paths}}}});
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_THAT(r, HasError(StartsWith("Fehler beim Entfernen aus dem Git-Index: ")));
      EXPECT_THAT(r, HasError(HasSubstr(c.error)));
    } else {
      EXPECT_THAT(r, IsOkAndHolds("\"Dateien erfolgreich aus Git-Index entfernt\""));
    }
    EXPECT_EQ(tracked(), c.tracked_after);
  }

  // The step, from an analysis that a hand removal has overtaken.
  repo.git_ok({"reset", "-q", "--hard", "start"});
  commands.ok_json("get_cleanup_config");
  commands.ok_json("analyze_git_cleanup_repository");
  // The stored analysis still names app.log, so the step is given a path that has already left the
  // index.
  repo.git_ok({"rm", "-q", "--cached", "app.log"});
  auto step = commands.ok_json("execute_cleanup_step", {{"step", "RemoveFromIndex"}, {"options", nullptr}});
  EXPECT_EQ(step["success"], true) << step;
  EXPECT_EQ(step["message"], "Dateien erfolgreich aus Git-Index entfernt");
  EXPECT_EQ(tracked(), "src/main.js\n");
}

// node_modules/debug.log comes with "*.log" and with "node_modules": it leaves
// the index once, and the rest of both patterns with it, on both roads.
TEST_F(CleanupRepository, APathTwoPatternsBringIsRemovedOnce) {
  commit_ignorable_files();
  write("node_modules/debug.log", 7);
  repo.git_ok({"add", "-A"});
  repo.git_ok({"commit", "-q", "-m", "log in modules"});

  auto direct =
      commands.invoke("remove_from_index",
                      {{"patterns", {"*.log", "node_modules"}},
                       {"filesMap",
                        {{"*.log", {"app.log", "node_modules/debug.log"}},
                         {"node_modules", {"node_modules/a.js", "node_modules/b.js", "node_modules/debug.log"}}}}});
  EXPECT_THAT(direct, IsOkAndHolds("\"Dateien erfolgreich aus Git-Index entfernt\""));
  EXPECT_EQ(tracked(), "src/main.js\n");

  // The hand-made map has been tried; now the same overlap comes from the analysis and goes
  // through the step.
  repo.git_ok({"reset", "-q"});  // everything back in the index
  commands.ok_json("get_cleanup_config");
  auto analysis = commands.ok_json("analyze_git_cleanup_repository");
  ASSERT_EQ(analysis["patterns"]["*.log"], Json({"app.log", "node_modules/debug.log"})) << analysis;
  auto step = commands.ok_json("execute_cleanup_step", {{"step", "RemoveFromIndex"}, {"options", nullptr}});
  EXPECT_EQ(step["success"], true) << step;
  EXPECT_EQ(step["message"], "Dateien erfolgreich aus Git-Index entfernt");
  EXPECT_EQ(tracked(), "src/main.js\n");
  EXPECT_TRUE(fs::exists(repo.work() / "node_modules/debug.log"));
}

TEST_F(CleanupRepository, CommitReportsGitsError) {
  commit_ignorable_files();
  // A clean working tree is an ordinary answer, not an error, whatever count and patterns are
  // passed.
  EXPECT_EQ(commands.invoke("commit_changes", {{"trackedFilesCount", 3}, {"patterns", {"dist", "*.log"}}}),
            "\"Keine Änderungen zu committen\"");
  write("src/main.js", 9);  // changed, nothing staged
  // The changed file gets past the check for changes, so git commit really runs and refuses
  // because nothing is staged.
  auto failed = commands.invoke("commit_changes", {{"trackedFilesCount", 3}, {"patterns", {"dist"}}});
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed, HasError(StartsWith("Git commit fehlgeschlagen: ")));
  // The prefix must be followed by a reason. Git explains this refusal on standard output, so an
  // error built from standard error alone would end at the prefix.
  EXPECT_GT(failed.error().text().size(), std::string("Git commit fehlgeschlagen: ").size());
  // The file count is unsigned, so -1 is refused when the arguments are read.
  EXPECT_FALSE(commands.invoke("commit_changes", {{"trackedFilesCount", -1}, {"patterns", Json::array()}}));

  // Without patterns the line keeps its label and trailing space, and the message itself has no
  // newline at the end.
  EXPECT_EQ(cleanup_commit_message({}, 0),
            "🧹 chore: Clean up tracked files that should be ignored\n\n- Remove 0 files from git index\n"
            "- Update .gitignore with missing patterns\n- Patterns cleaned: \n\nGenerated by Git Cleanup Tool v1.0.0");

  // The sandbox root lies outside the work tree, so the check for changes already fails and no
  // commit is tried.
  ScopedCwd outside(repo.root());
  auto no_repo = commands.invoke("commit_changes", {{"trackedFilesCount", 0}, {"patterns", Json::array()}});
  ASSERT_FALSE(no_repo);
  EXPECT_THAT(no_repo, HasError(StartsWith("Fehler beim Prüfen der Änderungen: ")));
}

TEST_F(CleanupRepository, GitInfoAndPush) {
  commit_ignorable_files();
  // push_changes does not look up the branch itself. It relies on the info stored by get_git_info
  // and tells "never asked" apart from "no upstream".
  EXPECT_EQ(commands.error("push_changes"), "Git-Info nicht verfügbar");
  EXPECT_EQ(commands.invoke("get_git_info"), R"({"current_branch":"main","remote_branch":null,"has_upstream":false})");
  EXPECT_EQ(commands.error("push_changes"), "Kein Upstream-Branch konfiguriert");
  EXPECT_EQ(commands.ok_json("execute_cleanup_step", {{"step", "Push"}, {"options", nullptr}})["message"],
            "Kein Upstream-Branch konfiguriert");

  repo.git_ok({"push", "-q", "-u", "origin", "main"});
  // Needed for the push below: the stored info still says there is no upstream until it is read
  // again.
  EXPECT_EQ(commands.invoke("get_git_info"),
            R"({"current_branch":"main","remote_branch":"origin/main","has_upstream":true})");
  write("src/main.js", 4);
  repo.git_ok({"commit", "-q", "-am", "next"});
  EXPECT_EQ(commands.invoke("push_changes"), "\"Änderungen erfolgreich gepusht\"");
  EXPECT_EQ(repo.git_ok({"rev-parse", "main"}), repo.git_ok({"rev-parse", "main"}, repo.origin()));

  // The remote refuses: git's own error.
  repo.git_ok({"reset", "-q", "--hard", "HEAD~1"});
  // The branch was just set back by one commit that origin already has. A different commit on top
  // makes the histories diverge, so origin rejects the push.
  write("other.txt", 1);
  repo.git_ok({"add", "other.txt"});
  repo.git_ok({"commit", "-q", "-m", "diverged"});
  auto refused = commands.invoke("push_changes");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused, HasError(StartsWith("Git push fehlgeschlagen: ")));

  ScopedCwd outside(repo.root());
  EXPECT_EQ(commands.error("get_git_info"), "Kein Git-Repository gefunden.");
  // The failed query leaves the earlier info in its slot.
  EXPECT_EQ(state->with([](CleanupSlots& s) { return s.git_info->current_branch; }), "main");
  // Being outside a repository is a valid answer for this command, while get_git_info treats it as
  // an error.
  EXPECT_EQ(commands.invoke("is_git_repository"), "false");
}

TEST_F(CleanupRepository, WorkingDirectoryClassification) {
  commit_ignorable_files();
  // Without any change the field is null, not an object with empty lists.
  EXPECT_EQ(commands.invoke("check_working_directory"), R"({"clean":true,"changes":null})");
  write(".env", 1);
  auto only_env = commands.ok_json("check_working_directory");
  // An untracked .env is tolerated: it is reported, but the directory still counts as clean.
  EXPECT_EQ(only_env["clean"], true);
  EXPECT_EQ(only_env["changes"]["allowed_untracked"], Json({".env"}));
  write("notes.txt", 1);
  write("src/main.js", 8);
  // .env is listed as untracked and as allowed, so the last two lists split the untracked one.
  // Both notes.txt and the modified file stand against a clean state.
  EXPECT_EQ(commands.invoke("check_working_directory"),
            R"({"clean":false,"changes":{"modified":["src/main.js"],"added":[],"deleted":[],)"
            R"("untracked":[".env","notes.txt"],"problematic_untracked":["notes.txt"],"allowed_untracked":[".env"]}})");
  EXPECT_EQ(state->with([](CleanupSlots& s) { return s.working_directory_status->clean; }), false);

  ScopedCwd outside(repo.root());
  auto failed = commands.invoke("check_working_directory");
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed, HasError(StartsWith("Fehler beim Prüfen des Working Directory: ")));
  // The status kept here is the one from before the failure; a failed check does not overwrite it.
  EXPECT_EQ(state->with([](CleanupSlots& s) { return s.working_directory_status->clean; }), false);
}

TEST_F(CleanupRepository, ValidationOfPlannedSteps) {
  auto validate_text = [&](Json options) { return commands.ok("validate_cleanup_options", {{"options", options}}); };
  auto validate = [&](Json options) { return Json::parse(validate_text(options)); };
  // Only the number of files matters for the validation, so every entry may be the same name.
  auto analysis_of = [&](std::size_t files) {
    state->with([&](CleanupSlots& s) { s.last_analysis = CleanupAnalysis{.tracked_files = Paths(files, "f")}; });
  };
  auto git_info = [&](bool upstream) {
    state->with([&](CleanupSlots& s) { s.git_info = CleanupGitInfo{.current_branch = "main", .has_upstream = upstream}; });
  };

  EXPECT_EQ(validate_text(Json::array()), R"({"valid":true,"errors":[],"warnings":[],"estimated_duration_ms":0})");
  // Without an analysis the step adds an error and no time, since its estimate depends on the
  // number of files.
  EXPECT_EQ(validate_text({"RemoveFromIndex"}),
            R"({"valid":false,"errors":["Repository-Analyse nicht verfügbar für RemoveFromIndex"],"warnings":[],"estimated_duration_ms":0})");
  // Push costs a fixed 2000 ms even when it is refused, and each unmet condition is reported on
  // its own.
  EXPECT_EQ(validate_text({"Push"}),
            R"({"valid":false,"errors":["Git-Informationen nicht verfügbar für Push","Push erfordert Commit-Option"],"warnings":[],"estimated_duration_ms":2000})");
  analysis_of(0);
  EXPECT_EQ(validate_text({"RemoveFromIndex"}),
            R"({"valid":true,"errors":[],"warnings":["Keine Dateien zum Entfernen gefunden"],"estimated_duration_ms":100})");
  analysis_of(20);
  // 100 ms plus 10 ms per file: 100 + 20 * 10 = 300. With no files, as above, the 100 remain.
  EXPECT_EQ(validate({"RemoveFromIndex"})["estimated_duration_ms"], 300);
  // Commit alone is allowed but draws a warning, because no step before it would produce a change.
  EXPECT_EQ(validate_text({"Commit"}),
            R"({"valid":true,"errors":[],"warnings":["Commit ohne Änderungen könnte fehlschlagen"],"estimated_duration_ms":1000})");
  git_info(true);
  EXPECT_EQ(validate_text({"Push"}),
            R"({"valid":false,"errors":["Push erfordert Commit-Option"],"warnings":[],"estimated_duration_ms":2000})");
  // 300 + 500 + 1000 + 2000 = 3800, the sum of the steps' own estimates.
  EXPECT_EQ(validate_text({"RemoveFromIndex", "UpdateGitignore", "Commit", "Push"}),
            R"({"valid":true,"errors":[],"warnings":[],"estimated_duration_ms":3800})");
  git_info(false);
  // A repeated step is checked and timed again, so the upstream error comes twice and the time
  // doubles to 4000. The missing Commit is a matter of the whole list and is reported once.
  EXPECT_EQ(validate_text({"Push", "Push"}),
            R"({"valid":false,"errors":["Kein Upstream-Branch für Push konfiguriert","Kein Upstream-Branch für Push konfiguriert","Push erfordert Commit-Option"],"warnings":[],"estimated_duration_ms":4000})");

  // The fixture shuts out global and system configuration, so no other user.email can step in.
  // UpdateGitignore is added so that Commit has something to commit.
  repo.git_ok({"config", "--unset", "user.email"});
  EXPECT_EQ(validate({"Commit", "UpdateGitignore"})["errors"], Json({"Git user.email nicht konfiguriert"}));

  std::ofstream(repo.work() / ".gitignore") << "x\n";
  // The owner keeps only the right to read, which is what the validation reports as
  // write-protected.
  fs::permissions(repo.work() / ".gitignore", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(validate_text({"UpdateGitignore"}),
            R"({"valid":false,"errors":[".gitignore ist schreibgeschützt"],"warnings":[],"estimated_duration_ms":500})");

  for (Json bad : {Json({"commit"}), Json({3}), Json("Commit")})
    EXPECT_FALSE(commands.invoke("validate_cleanup_options", {{"options", bad}}));
  // The error names the accepted spellings, so a caller with wrong case can see the right one.
  auto lower = commands.invoke("validate_cleanup_options", {{"options", {"commit"}}});
  EXPECT_THAT(lower, HasError(HasSubstr("`RemoveFromIndex`")));
}

TEST_F(CleanupRepository, SimulationAndEstimate) {
  EXPECT_EQ(commands.error("simulate_cleanup", {{"options", Json::array()}}), "Repository-Analyse nicht verfügbar");
  Paths files;
  for (int i = 0; i < 12; ++i) files.push_back("f" + std::to_string(i));
  state->with([&](CleanupSlots& s) {
    // The patterns are given as b, a to show that the result lists them sorted.
    s.last_analysis = CleanupAnalysis{.tracked_files = files, .total_size = 99, .patterns = {{"b", {"f1"}}, {"a", {"f2"}}}};
  });
  auto all =
      commands.ok_json("simulate_cleanup", {{"options", {"RemoveFromIndex", "UpdateGitignore", "Commit", "Push"}}});
  // The plain estimate for 12 files is 220 + 500 + 1000 + 2000 = 3720, and the simulation adds a
  // fifth: 3720 * 1.2 = 4464.
  EXPECT_EQ(all["execution_time_ms"], 4464);
  EXPECT_EQ(all["files_removed"], 12);
  EXPECT_EQ(all["patterns_cleaned"], Json({"a", "b"}));
  EXPECT_EQ(all["total_size_cleaned"], 99);
  EXPECT_EQ(all["gitignore_updated"], true);
  EXPECT_TRUE(all["timestamp"].get<std::string>().ends_with("+00:00")) << all;
  EXPECT_EQ(commands.ok_json("simulate_cleanup", {{"options", {"Push", "Push"}}})["execution_time_ms"], 4800);
  auto none = commands.ok_json("simulate_cleanup", {{"options", Json::array()}});
  EXPECT_EQ(none["execution_time_ms"], 0);
  EXPECT_EQ(none["changes_committed"], false);
  // The file count comes from the analysis, not from the chosen steps, so it is 12 even when no
  // step is planned.
  EXPECT_EQ(none["files_removed"], 12);
  // A simulation stores no summary, so there is still none to read.
  EXPECT_EQ(commands.invoke("get_cleanup_summary"), "null");

  using O = CleanupOption;
  // With 20 files the steps add up to 3800, and a fifth more gives 4560.
  EXPECT_EQ(estimate_cleanup_duration({O::RemoveFromIndex, O::UpdateGitignore, O::Commit, O::Push}, 20), 4560u);
  EXPECT_EQ(estimate_cleanup_duration({}, 20), 0u);
  // The largest count must stop at the maximum; wrapping around would yield a tiny estimate.
  EXPECT_EQ(estimate_cleanup_duration({O::RemoveFromIndex}, std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::uint64_t>::max());
}

TEST_F(CleanupRepository, StalledPushEndsAtTheTimeLimitAndHoldsNoLock) {
  commit_ignorable_files();
  // Set by hand because the repository has no upstream; the push would otherwise be turned down
  // before it reaches the network.
  state->with([](CleanupSlots& s) { s.git_info = CleanupGitInfo{.current_branch = "main", .has_upstream = true}; });
  {
    // While git waits on a remote that holds it (the time limit only bounds
    // a hang), the other commands answer.
    git::testing::SilentServer stalled;
    // Must be in place before the push starts. The limit is long enough that only release() ends
    // the push within this block.
    env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "600");
    repo.git_ok({"remote", "set-url", "origin", stalled.url()});
    auto push = commands.start("push_changes");
    // Waiting for the connection makes sure that git is hanging in the network when the other
    // commands are tried; without it they might run before the push began.
    EXPECT_TRUE(stalled.wait_for_connections(1)) << "git never reached the remote";
    EXPECT_TRUE(commands.invoke("get_cleanup_config"));
    // This command reads the stored git info, so its answer shows that the push does not hold the
    // state while it waits. Only the missing Commit is reported, since the info set above has an
    // upstream.
    EXPECT_EQ(commands.ok_json("validate_cleanup_options", {{"options", {"Push"}}})["errors"],
              Json({"Push erfordert Commit-Option"}));
    // Checked before the release: had the push already ended, the answers above would prove
    // nothing about a running one.
    EXPECT_EQ(push.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "answered after the push";
    stalled.release();
    EXPECT_THAT(push.get(), HasError(StartsWith("Git push fehlgeschlagen: ")));
  }
  // A remote that never lets go: the push ends at the time limit.
  git::testing::SilentServer stalled;
  // The long limit went out of scope with the block. This server is never released, so only the
  // two seconds can end the push.
  env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "2");
  repo.git_ok({"remote", "set-url", "origin", stalled.url()});
  auto r = commands.invoke("push_changes");
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Git push fehlgeschlagen: ")));
}

// A clock whose monotonic reading moves 1.9996 s between two looks.
class SteppingClock final : public time::Clock {
 public:
  time::Instant now() const override { return time::Instant{}; }
  // The first look gives 0 and the second 1999600 microseconds, so a step that looks once at its
  // start and once at its end measures 1999.6 ms.
  std::chrono::steady_clock::time_point monotonic() const override {
    return std::chrono::steady_clock::time_point{} + std::chrono::microseconds(1999600) * looks_++;
  }
  time::Zone local_zone() const override { return time::Zone::utc(); }

 private:
  // Mutable because the clock is read through a const method yet has to move on with each look.
  mutable int looks_ = 0;
};

TEST_F(CleanupRepository, StepDurationIsRoundedDown) {
  SteppingClock clock;
  // Called directly, without the command layer, so that the clock can be passed in. The state is
  // empty, so the step fails for want of an analysis but still reports its duration.
  auto r = execute_cleanup_step(CleanupOption::Commit, nullptr, *state, test::real_git(), clock);
  EXPECT_FALSE(r.success);
  // 1999.6 ms is cut to 1999; rounding to the nearest would give 2000.
  EXPECT_EQ(r.duration_ms, 1999u);
  EXPECT_EQ(halvo::json::to_text(r),
            R"({"success":false,"message":"Repository-Analyse nicht verfügbar","duration_ms":1999,"details":null})");
}

}  // namespace
}  // namespace halvo::cleanup
