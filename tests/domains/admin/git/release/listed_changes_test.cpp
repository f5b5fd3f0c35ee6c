// What the changed-file listings show, sent back as it is, to every command
// that takes paths: the commit, the AI commit and the prompt's diffs commit or
// quote exactly the changes listed, on real repositories: deletions and
// renames, staged or only in the working tree; names git quotes; a project
// folder deep inside its repository.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "domains/admin/git/commit/message_fixture.h"
#include "domains/admin/git/git_for_tests.h"
#include "domains/admin/git/release/services/git_diff_service.h"
#include "release_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::release {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using testing::Json;
namespace fs = std::filesystem;

const Json kConfig = Json::parse(
    R"({"model":"m","input_language":"de","output_language":"en","commit_style":"conventional","max_length":72,)"
    R"("include_emojis":false,"auto_stage":true,"confirm_before_push":false,"auto_detect_scope":true,)"
    R"("auto_detect_commit_type":true})");
const Json kLocalAi = Json::parse(
    R"({"provider":"Local","model":"m","max_tokens":100,"temperature":1.0,"language":"English",)"
    R"("include_scope":true,"include_breaking_change":true})");

class ListedChanges : public ::testing::Test, public testing::ReleaseCommands {
 protected:
  // The commands of the commit-message room (the AI commit).
  commit::testing::MessageCommands ai;

  static void put(const GitSandbox& repo, const std::string& path, const std::string& content) {
    fs::create_directories((repo.work() / path).parent_path());
    std::ofstream(repo.work() / path, std::ios::binary) << content;
  }
  static GitSandbox& identified(GitSandbox& repo) {
    repo.git_ok({"config", "user.name", "Lis Tester"});
    repo.git_ok({"config", "user.email", "lis@example.invalid"});
    return repo;
  }

  // The paths a listing answers, from the current directory.
  std::vector<std::string> listed(const std::string& listing, const GitSandbox& repo) {
    std::vector<std::string> paths;
    if (listing == "get_changed_files_for_diff") {
      for (const auto& f : commands.ok_json(listing)) paths.push_back(f["path"].get<std::string>());
      return paths;
    }
    Json args = Json::object();
    if (listing == "get_changed_files_for_path") args = {{"repoPath", repo.work().string()}};
    auto e = commands.ok_json(listing, args);
    EXPECT_EQ(e["success"], true) << listing << ": " << e;
    for (const auto& p : e["data"]) paths.push_back(p.get<std::string>());
    return paths;
  }

  // Commits `paths` through `command`; the answer's data, the commit's result.
  Json commit_through(const std::string& command, const std::vector<std::string>& paths) {
    Json e = command == "create_commit"
                 ? commands.ok_json(command, {{"message", "chore: listed"}, {"files", paths}, {"config", kConfig}})
                 : ai.commands.ok_json(command, {{"files", paths}, {"config", kConfig}, {"aiConfig", kLocalAi}});
    EXPECT_EQ(e["success"], true) << command << ": " << e;
    EXPECT_EQ(e["data"]["success"], true) << command << ": " << e;
    return e;
  }
};

// A staged deletion and rename (git rm, git mv), a deletion and a rename only
// in the working tree (the new name added with --intent-to-add), and a
// change: each listing shows a rename by its new name, and what it shows,
// sent back, commits each change as it is, both sides of each rename.
TEST_F(ListedChanges, DeletionsAndRenamesCommitAsListed) {
  for (const std::string listing : {"get_changed_files_for_diff", "get_changed_files"}) {
    for (const std::string command : {"create_commit", "create_commit_with_ai"}) {
      SCOPED_TRACE(listing + " -> " + command);
      GitSandbox repo;
      identified(repo);
      for (const char* name : {"a.txt", "b.txt", "c.txt", "e.txt", "m.txt"}) {
        std::string body;
        for (int i = 0; i < 20; ++i) body += std::string(name) + " line " + std::to_string(i) + "\n";
        put(repo, name, body);
      }
      repo.git_ok({"add", "."});
      repo.git_ok({"commit", "-q", "-m", "base"});
      repo.git_ok({"rm", "-q", "a.txt"});
      repo.git_ok({"mv", "b.txt", "moved.txt"});
      fs::remove(repo.work() / "c.txt");
      fs::rename(repo.work() / "e.txt", repo.work() / "e2.txt");
      repo.git_ok({"add", "-N", "e2.txt"});
      put(repo, "m.txt", "changed\n");
      ScopedCwd cwd(repo.work());

      if (listing == "get_changed_files_for_diff") {
        auto files = commands.ok_json(listing);
        std::vector<std::pair<std::string, std::string>> shown;
        for (const auto& f : files) shown.emplace_back(f["path"].get<std::string>(), f["status"].get<std::string>());
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                             {"a.txt", "D"}, {"moved.txt", "R100"}, {"c.txt", "D"}, {"e2.txt", "R100"}, {"m.txt", "M"}}));
      }
      const auto paths = listed(listing, repo);
      EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
                (std::set<std::string>{"a.txt", "moved.txt", "c.txt", "e2.txt", "m.txt"}));
      commit_through(command, paths);
      EXPECT_EQ(repo.git_ok({"show", "-M", "--name-status", "--format=", "HEAD"}),
                "D\ta.txt\nD\tc.txt\nR100\te.txt\te2.txt\nM\tm.txt\nR100\tb.txt\tmoved.txt\n");
      EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), "");
    }
  }
}

// Names git quotes in its text listings (a blank, non-ASCII letters, a
// quote, a backslash, a line break, a byte that is not UTF-8), with git's
// default core.quotePath and with it off: every listing shows each name in
// one form (as it is where it is UTF-8, else git's quoted form), and that
// form sent to each command names the file.
TEST_F(ListedChanges, EveryListingNamesAFileTheWayEveryCommandTakesIt) {
  const std::vector<std::string> names = {"sp ace.txt", "\xC3\xBC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "a\"b.txt",
                                          "back\\slash.txt", "new\nline.txt", "caf\xE9.txt"};
  std::set<std::string> shown(names.begin(), names.end() - 1);
  shown.insert("\"caf\\351.txt\"");
  for (const std::string quote_path : {"", "false"}) {
    GitSandbox repo;
    identified(repo);
    if (!quote_path.empty()) repo.git_ok({"config", "core.quotePath", quote_path});
    for (const auto& name : names) put(repo, name, "base\n");
    repo.git_ok({"add", "."});
    repo.git_ok({"commit", "-q", "-m", "base"});
    ScopedCwd cwd(repo.work());
    int round = 0;
    for (const std::string listing : {"get_changed_files", "get_changed_files_for_path", "get_changed_files_for_diff"}) {
      for (const std::string command : {"create_commit", "create_commit_with_ai", "prompt"}) {
        SCOPED_TRACE("core.quotePath=" + quote_path + " " + listing + " -> " + command);
        const std::string line = "round " + std::to_string(++round);
        for (const auto& name : names) put(repo, name, "base\n" + line + "\n");
        const auto paths = listed(listing, repo);
        ASSERT_EQ(std::set<std::string>(paths.begin(), paths.end()), shown);
        if (round == 1) {
          // The repository status names the changes the same way.
          auto status = commands.ok_json("get_git_status");
          ASSERT_EQ(status["success"], true) << status;
          std::set<std::string> in_status;
          for (const auto& line : status["data"]["uncommitted_changes"]) in_status.insert(line.get<std::string>().substr(3));
          EXPECT_EQ(in_status, shown);
        }
        if (command == "prompt") {
          auto context = get_diff_context_for_prompt(test::real_git(), paths);
          ASSERT_THAT(context, IsOk());
          ASSERT_EQ(context->file_diffs.size(), names.size());
          for (const auto& path : paths)
            EXPECT_NE(context->file_diffs.at(path).find("+" + line), std::string::npos) << path;
          repo.git_ok({"add", "."});
          repo.git_ok({"commit", "-q", "-m", line});
          continue;
        }
        commit_through(command, paths);
        EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), "");
        const auto changed = repo.git_ok({"diff", "--name-only", "-z", "HEAD~", "HEAD"});
        EXPECT_EQ(std::count(changed.begin(), changed.end(), '\0'), 7);
      }
    }
    // A refusal names the file as the listings would.
    auto refused = commands.ok_json(
        "create_commit", {{"message", "x"}, {"files", {"\"caf\\351-gone.txt\""}}, {"config", kConfig}});
    EXPECT_EQ(refused["success"], false);
    const std::string error = refused["error"].get<std::string>();
    EXPECT_TRUE(error.starts_with("Failed to add files to staging: ")) << error;
    EXPECT_NE(error.find("'\"caf\\351-gone.txt\"'"), std::string::npos) << error;
    EXPECT_EQ(error.find("\xEF\xBF\xBD"), std::string::npos) << error;
  }
}

// The listings give paths from the repository's top folder; each command
// that takes them reads them there, from a project folder two levels down
// (the back end in app/src-vessa) and from any sub-folder.
TEST_F(ListedChanges, PathsFromTheTopWhereverTheCallStarts) {
  for (const std::string start : {"app/src-vessa", "sub"}) {
    for (const std::string command : {"create_commit", "create_commit_with_ai"}) {
      SCOPED_TRACE(start + " -> " + command);
      GitSandbox repo;
      identified(repo);
      for (const char* name : {"top.txt", "app/x.txt", "app/src-vessa/y.txt", "sub/z.txt"}) put(repo, name, "one\n");
      repo.git_ok({"add", "."});
      repo.git_ok({"commit", "-q", "-m", "base"});
      for (const char* name : {"top.txt", "app/x.txt", "app/src-vessa/y.txt", "sub/z.txt"}) put(repo, name, "two\n");
      ScopedCwd cwd(repo.work() / start);
      const auto paths = listed("get_changed_files_for_diff", repo);
      EXPECT_EQ(paths, (std::vector<std::string>{"app/src-vessa/y.txt", "app/x.txt", "sub/z.txt", "top.txt"}));
      commit_through(command, paths);
      EXPECT_EQ(repo.git_ok({"status", "--porcelain"}), "");
      EXPECT_EQ(repo.git_ok({"show", "--name-only", "--format=", "HEAD"}),
                "app/src-vessa/y.txt\napp/x.txt\nsub/z.txt\ntop.txt\n");
    }
  }
}

}  // namespace
}  // namespace halvo::release
