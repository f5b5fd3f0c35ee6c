// The changed-file commands and the conventional-commit parser.
#include <fstream>

#include <gtest/gtest.h>

#include "domains/admin/git/release/services/commit_parser.h"
#include "domains/admin/git/release/services/git_diff_service.h"
#include "platform/env/env.h"
#include "support/text/text.h"
#include "release_fixture.h"
#include "testkit/result_matchers.h"
#include "domains/admin/git/git_for_tests.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

// Each test gets a fresh repository and runs inside its working folder. `cwd` reads the path of
// `repo`, so `repo` must be declared first.
class ChangedFiles : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  void put(const std::string& path, const std::string& content) {
    fs::create_directories((repo.work() / path).parent_path());
    std::ofstream(repo.work() / path, std::ios::binary) << content;
  }
  // A shorter result is the beginning of a longer one, so swapping one for the other only adds or
  // only deletes lines: from 3 to 5 lines is 2 added, from 10 to 4 is 6 deleted.
  std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
  }
  GitSandbox repo;
  ScopedCwd cwd{repo.work()};
};

// Covers a clean repository, untracked entries, a configured subfolder and two kinds of failure.
// The failures arrive as an answer with success false, not as a command error, which is why
// ok_json reads them too.
TEST_F(ChangedFiles, PorcelainPaths) {
  EXPECT_EQ(commands.ok("get_changed_files"), R"({"success":true,"data":[],"error":null})");
  put("a.txt", "x");
  put("dir/b c.rs", "y");
  auto listed = commands.ok_json("get_changed_files")["data"];
  // Git names an untracked folder once, with a slash at its end, so the file inside it does not
  // appear.
  EXPECT_EQ(listed, Json::array({"a.txt", "dir/"}));
  {
    env::ScopedOverride configured("GIT_REPOSITORY_PATH", (repo.work() / "dir").string());
    EXPECT_EQ(commands.ok_json("get_changed_files")["data"], listed) << "porcelain paths are relative to the root";
  }
  EXPECT_EQ(commands.ok_json("get_changed_files_for_path", {{"repoPath", repo.work().string()}})["data"], listed);

  // An existing folder without a repository lets git start and fail with its own message. The
  // missing folder further down gets the other wording, that of a git status that could not be
  // executed.
  test::TempDir outside;
  auto e = commands.ok_json("get_changed_files_for_path", {{"repoPath", outside.str()}});
  EXPECT_FALSE(e["success"].get<bool>());
  EXPECT_TRUE(e["error"].get<std::string>().starts_with("Failed to get git status: fatal: not a git repository"))
      << e;
  auto missing = commands.ok_json("get_changed_files_for_path", {{"repoPath", outside.str() + "/missing"}});
  EXPECT_TRUE(missing["error"].get<std::string>().starts_with("Failed to execute git status: ")) << missing;
}

TEST_F(ChangedFiles, DiffListingWithCounts) {
  put("keep.rs", lines(10));
  put("both.ts", lines(3));
  // The length is given because the content starts with a zero byte: built from the literal alone,
  // the string would end there and be empty. The zero byte is also what makes git treat the file
  // as binary.
  put("bin.py", std::string("\0\1\2", 3));
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "base"});
  put("a b.rs", lines(2));           // staged, a path with a blank
  put("both.ts", lines(5));          // staged and changed again
  put("bin.py", std::string("\0\3", 2));
  repo.git_ok({"add", "a b.rs", "both.ts", "bin.py"});
  // Now both.ts differs twice: 3 to 5 lines in the index and 5 to 6 in the working folder. The
  // listing must show it once, with the staged 2 added lines and not the later 1.
  put("both.ts", lines(6));
  put("keep.rs", lines(4));          // unstaged only: 6 lines deleted
  put("README.md", "untracked, not listed");

  auto files = commands.ok_json("get_changed_files_for_diff");
  // Four of the five written paths: README.md was not added, so it is in neither diff.
  ASSERT_EQ(files.size(), 4u) << files;
  EXPECT_EQ(files[0], Json::parse(R"({"path":"a b.rs","status":"A","lines_added":2,"lines_deleted":0,"size":null,"is_code_file":true})"));
  EXPECT_EQ(files[1]["path"], "bin.py");
  EXPECT_TRUE(files[1]["lines_added"].is_null()) << "a binary file has no counts";
  EXPECT_EQ(files[2], Json::parse(R"({"path":"both.ts","status":"M","lines_added":2,"lines_deleted":0,"size":null,"is_code_file":true})"))
      << "the staged line wins";
  EXPECT_EQ(files[3], Json::parse(R"({"path":"keep.rs","status":"M","lines_added":0,"lines_deleted":6,"size":null,"is_code_file":true})"));

  // Compared as text, which pins the order as well. It is not the order of the listing, and
  // keep.rs is left out although it is a code file.
  EXPECT_EQ(commands.ok("get_auto_selected_files"), R"(["bin.py","a b.rs","both.ts"])");
  // The root holds the work folder and origin.git but is no repository itself.
  ScopedCwd deeper(repo.root());
  // Where git finds no repository, its words.
  auto none = repo.git({"rev-parse", "--show-toplevel"}, repo.root());
  // The expected text is taken from git itself, so the checks below do not depend on its exact
  // wording.
  ASSERT_FALSE(none.success());
  EXPECT_EQ(commands.error("get_changed_files_for_diff"), none.err);
  EXPECT_EQ(commands.error("get_auto_selected_files"), none.err);
}

// Names git allows: a tab (numstat's own separator) and a byte that is not
// UTF-8. Each is listed with its counts, the second in git's quoted form, and
// that form sent back names the same file.
TEST_F(ChangedFiles, NamesWithATabOrABadByteAreListedWithTheirCounts) {
  // The byte E9 alone is not valid UTF-8, and in octal it is 351, the form git's quoting uses
  // below. The dot after it ends the hex escape.
  const std::string tab = "tab\there.txt", latin = "caf\xE9.rs", plain = "plain.txt";
  for (const auto& name : {tab, latin, plain}) put(name, "one\n");
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "base"});
  put(tab, "one\ntwo\n");
  put(latin, "one\ntwo\nthree\n");
  put(plain, "");
  // Staging just this one puts a strange name on each side: the tab goes through the staged diff,
  // the bad byte through the unstaged one.
  repo.git_ok({"add", "--", tab});  // staged; the other two only changed

  auto files = commands.ok_json("get_changed_files_for_diff");
  ASSERT_EQ(files.size(), 3u) << files;
  EXPECT_EQ(files[0], Json::parse(R"({"path":"tab\there.txt","status":"M","lines_added":1,"lines_deleted":0,"size":null,"is_code_file":false})"));
  EXPECT_EQ(files[1], Json::parse(R"({"path":"\"caf\\351.rs\"","status":"M","lines_added":2,"lines_deleted":0,"size":null,"is_code_file":true})"))
      << "git's own quoted form, as `git status` shows it";
  EXPECT_EQ(files[2], Json::parse(R"({"path":"plain.txt","status":"M","lines_added":0,"lines_deleted":1,"size":null,"is_code_file":false})"));
  const std::string shown = files[1]["path"].get<std::string>();
  EXPECT_EQ(repo.git_ok({"status", "--porcelain", "--", latin}), " M " + shown + "\n");
  // Of the three names only the .rs file counts as code.
  EXPECT_EQ(commands.ok("get_auto_selected_files"), "[" + files[1]["path"].dump() + "]");

  // The shown form names the file for the prompt's diff and for a commit.
  auto context = get_diff_context_for_prompt(test::real_git(), {shown});
  ASSERT_THAT(context, IsOk());
  EXPECT_NE(context->file_diffs.at(shown).find("+three"), std::string::npos) << context->file_diffs.at(shown);
  // The quoted name is sent back as the file to commit, and with auto_stage on, the unstaged
  // change must be found under that name.
  auto committed = commands.ok_json(
      "create_commit",
      {{"message", "fix: latin"},
       {"files", {shown}},
       {"config", {{"model", "m"}, {"input_language", "de"}, {"output_language", "en"}, {"commit_style", "conventional"},
                   {"max_length", 72}, {"include_emojis", false}, {"auto_stage", true}, {"confirm_before_push", false},
                   {"auto_detect_scope", true}, {"auto_detect_commit_type", true}}}});
  EXPECT_EQ(committed["data"]["success"], true) << committed;
  // The tab file is in the commit as well because it was already staged. plain.txt was neither
  // staged nor named, so it remains changed in the status that follows.
  EXPECT_EQ(repo.git_ok({"show", "--name-only", "--format=", "HEAD"}), shown + "\n\"tab\\there.txt\"\n");
  EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), " M plain.txt\n");
}

// Checks the cut of a long diff, a path that looks like an option and a path given twice.
TEST_F(ChangedFiles, DiffContextCutByCharacters) {
  put("notes.md", "old\n");
  put("lib.rs", "fn a() {}\n");
  repo.git_ok({"add", "."});
  repo.git_ok({"commit", "-q", "-m", "base"});
  std::string wide;
  // 3000 characters make 6000 bytes, so a limit counted in bytes would give another length than
  // the one expected below.
  for (int i = 0; i < 3000; ++i) wide += "\xC3\xA4";  // "ä", two bytes each
  put("notes.md", wide + "\n");
  repo.git_ok({"add", "notes.md"});
  put("notes.md", wide + "\nmore\n");
  put("lib.rs", "fn b() {}\n");
  put("other.md", "untracked");
  // The repeated notes.md yields one entry, as the diffs are keyed by path, so three arguments
  // give two diffs.
  auto context = get_diff_context_for_prompt(test::real_git(), {"notes.md", "-x", "notes.md"});
  ASSERT_THAT(context, IsOk());
  // The relevant files do not follow the paths asked for: lib.rs is there without being named,
  // while the untracked other.md is not.
  ASSERT_EQ(context->relevant_files.size(), 2u);
  EXPECT_EQ(context->relevant_files[0].path, "notes.md");
  EXPECT_EQ(context->relevant_files[1].path, "lib.rs");
  ASSERT_EQ(context->file_diffs.size(), 2u);
  const auto& diff = context->file_diffs.at("notes.md");
  EXPECT_TRUE(diff.ends_with("\n... (truncated)"));
  // 2000 characters of diff are kept, and the closing mark adds 16: one line break, three dots, a
  // blank and the 11 characters of "(truncated)".
  EXPECT_EQ(text::count_chars(diff), 2000u + 16u);
  EXPECT_TRUE(text::is_valid_utf8(diff)) << "cut between characters, never inside one";
  EXPECT_EQ(context->file_diffs.at("-x"), "") << "a path, never an option";

  // Naming no paths is no error: the diffs are empty, and one relevant file is still reported.
  auto none = get_diff_context_for_prompt(test::real_git(), {});
  EXPECT_TRUE(none->file_diffs.empty());
  EXPECT_EQ(none->relevant_files.size(), 1u);
}

TEST(ChangedFileRules, CodeFiles) {
  for (std::string_view yes : {"a.rs", "src/x.tsx", "b.py", "m.go", "K.java", "app.js"}) EXPECT_TRUE(is_code_file_path(yes)) << yes;
  // Extensions are matched with their case, so a.RS is refused. mydist/a.ts is refused like
  // dist/a.ts, so a folder whose name merely ends in dist counts too, and "rs" without a dot is no
  // extension.
  for (std::string_view no : {"a.RS", "x.min.js", "dist/a.ts", "mydist/a.ts", "web/node_modules/x.js", "target/a.rs",
                              "README.md", "rs"})
    EXPECT_FALSE(is_code_file_path(no)) << no;
}

TEST(CommitParser, ConventionalSubjects) {
  struct Case {
    std::string subject;
    ChangeType type;
    std::optional<std::string> scope;
    std::string description;
  };
  using C = ChangeType;
  // A subject that does not fit the form becomes a Chore with the whole subject as its
  // description, as "feat!: new api" does. The capital marker BREAKING CHANGE counts only once the
  // form fits, and in lower case it does not count. "feat:" has no description and does not fit,
  // while "feat:   " does, because one blank is left over to serve as the description.
  const Case cases[] = {
      {"feat(ui): add dark mode", C::Feature, "ui", "add dark mode"},
      {"Fix: crash on start", C::Fix, {}, "crash on start"},
      {"FIX: crash on start", C::Fix, {}, "crash on start"},
      {"bugfix: x", C::Fix, {}, "x"},
      {"feature: x", C::Feature, {}, "x"},
      {"documentation: x", C::Docs, {}, "x"},
      {"tests: x", C::Test, {}, "x"},
      {"performance: x", C::Perf, {}, "x"},
      {"wip: x", C::Chore, {}, "x"},
      {"breaking: x", C::Breaking, {}, "x"},
      {"Breaking: x", C::Breaking, {}, "x"},
      {"BREAKING: remove legacy export", C::Breaking, {}, "remove legacy export"},
      {"refactor: remove BREAKING CHANGE marker", C::Breaking, {}, "remove BREAKING CHANGE marker"},
      {"fix: breaking change in api", C::Fix, {}, "breaking change in api"},
      {"feat!: new api", C::Chore, {}, "feat!: new api"},
      {"feat(api)!: new api BREAKING CHANGE", C::Chore, {}, "feat(api)!: new api BREAKING CHANGE"},
      {"feat(): x", C::Chore, {}, "feat(): x"},
      {"feat(ui kit): x", C::Feature, "ui kit", "x"},
      {"feat:x", C::Feature, {}, "x"},
      {"feat:", C::Chore, {}, "feat:"},
      {"feat:   ", C::Feature, {}, " "},
      {"fix: trailing  ", C::Fix, {}, "trailing  "},
      {"Update README", C::Chore, {}, "Update README"},
      {"BREAKING CHANGE: x", C::Chore, {}, "BREAKING CHANGE: x"},
  };
  // The message differs from each subject on purpose: the entry must take it from the commit and
  // not from the parsed text.
  const CommitInfo commit{"h", "the message", "dev", "2024-01-01", {}};
  for (const auto& c : cases) {
    auto e = parse_conventional_commit(c.subject, commit);
    ASSERT_THAT(e, IsOk());
    EXPECT_EQ(e->change_type, c.type) << c.subject;
    EXPECT_EQ(e->scope, c.scope) << c.subject;
    EXPECT_EQ(e->description, c.description) << c.subject;
    EXPECT_EQ(e->commit_message, "the message");
    EXPECT_EQ(e->author, "dev");
  }
}

TEST(CommitTypeReader, ShortWordsAndVariantNames) {
  EXPECT_EQ(*read_commit_type("feat"), ChangeType::Feature);
  EXPECT_EQ(*read_commit_type("Feature"), ChangeType::Feature);
  // A variant may also come as an object with the name as its key and null as its value.
  EXPECT_EQ(*read_commit_type(Json::parse(R"({"Ci":null})")), ChangeType::Ci);
  EXPECT_EQ(*read_commit_type("build"), ChangeType::Build);
  // This reader is stricter than the subject parser: "FIX:" is accepted in a subject, but a type
  // in capitals is refused here with the list of variant names.
  EXPECT_EQ(read_commit_type("FEAT").error().text(),
            "unknown variant `FEAT`, expected one of `Feature`, `Fix`, `Breaking`, `Docs`, `Style`, `Refactor`, "
            "`Test`, `Chore`, `Perf`, `Ci`, `Build`");
  EXPECT_FALSE(read_commit_type("BREAKING"));
}

}  // namespace
}  // namespace halvo::release
