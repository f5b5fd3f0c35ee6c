#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/shared/register.h"
#include "domains/admin/git/tags/commands.h"
#include "domains/admin/git/tags/core/backup_manager.h"
#include "domains/admin/git/tags/core/git_operations.h"
#include "domains/admin/git/tags/core/tag_manager.h"
#include "platform/env/env.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::tags {
namespace {

using git::testing::GitSandbox;
using git::testing::ScopedCwd;
using Json = json::Value;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class TagCommands : public ::testing::Test {
 protected:
  // v1 on the first commit, pushed; v2 on a later commit, local only.
  void two_tags() {
    repo.commit("first", 100);
    repo.tag("v1", 100, "Release one");
    repo.git_ok({"push", "-q", "origin", "main", "v1"});
    repo.commit("second", 200);
    repo.tag("v2", 200);
  }
  test::CommandHarness commands{halvo::test::process_outside(), {git::register_git_commands}};
  GitSandbox repo;
};

TEST(TagParsing, ParsesPipeLinesAsGitPrintsThem) {
  auto t = parse_tag_line("v1|abc1234|abc1234full|Mon Jan 15 10:30:00 2024 +0100|Subj|Ann|Tagger|CSub|Body|tag");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name, "v1");
  EXPECT_EQ(t->commit_hash, "abc1234");
  EXPECT_EQ(to_json(*t)["created_at"], "2024-01-15T09:30:00Z");
  EXPECT_EQ(t->message, "CSub\n\nBody");
  EXPECT_TRUE(t->is_annotated);
  EXPECT_FALSE(t->is_local);
  // Empty contents subject: the message is the subject. Annotated only where
  // the object is a tag: a subject is no sign of one.
  auto l = parse_tag_line("v2|a|b||Commit subject|||||commit");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->message, "Commit subject");
  EXPECT_FALSE(l->created_at);
  EXPECT_FALSE(l->is_annotated);
  EXPECT_FALSE(parse_tag_line("v2|a|b||Commit subject||||")->is_annotated) << "no type given";
  auto bare = parse_tag_line("v3|a|b|||||| ");
  EXPECT_FALSE(bare->is_annotated);
  EXPECT_FALSE(bare->message);
  EXPECT_FALSE(parse_tag_line("v1|a|b|c|d|e|f|g"));
  // Every "|" splits: a subject holding one shifts the later fields.
  auto shifted = parse_tag_line("v4|a|b||left|right|Ann|Tagger|CSub|Body");
  EXPECT_EQ(shifted->author, "right");
  EXPECT_EQ(shifted->creator, "Ann");
}

TEST(TagParsing, ReadsCreatorDates) {
  struct Case {
    const char* text;
    const char* expected;  // "" = no date
  };
  for (auto c : std::vector<Case>{
           {"Mon Jan 15 10:30:00 2024 +0100", "2024-01-15T09:30:00Z"},
           {"Mon Jan 15 10:30:00 2024 -0230", "2024-01-15T13:00:00Z"},
           {"Thu Feb 29 23:59:59 2024 +0000", "2024-02-29T23:59:59Z"},
           {"Fri Dec 31 23:30:00 1999 -0100", "2000-01-01T00:30:00Z"},
           {"Mon Jan +5 1:2:3 2024 +0000", "2024-01-05T01:02:03Z"},
           {"Mon Jan 15 24:00:00 2024 +0000", ""},
           {"Mon Feb 30 10:00:00 2024 +0000", ""},
           {"Mon jan 15 10:30:00 2024 +0100", ""},
           {"Mon Jan 15 10:30:00 2024 +010", ""},
           {"Mon Jan 15 10:30 2024 +0100", ""},
           {"Jan 15 10:30:00 2024 +0100", ""},
           {"%(creatordate)", ""},
       }) {
    auto t = parse_creator_date(c.text);
    std::string got = t ? rfc3339_utc(git::UtcTime(*t), git::UtcSuffix::z) : "";
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(TagConfig, OptionsAndErrorTexts) {
  auto m = build_tag_manager_config(std::nullopt, false, false, "VERBOSE", std::nullopt, std::nullopt, false,
                                    test::process_outside());
  EXPECT_EQ(m.config.log_level, TagLogLevel::Minimal);
  EXPECT_EQ(m.config.remotes, std::vector<std::string>{"origin"});
  EXPECT_EQ(build_tag_manager_config({}, false, false, "verbose", {}, {}, false, test::process_outside()).config.log_level, TagLogLevel::Verbose);
  EXPECT_EQ(build_tag_manager_config({}, false, false, "silent", std::vector<std::string>{}, {}, false,
                                     test::process_outside()).config.remotes,
            std::vector<std::string>{});
  EXPECT_THAT(Status(fail(tag_error::git_command_failed("git tag -d beta", "error: x\n"))),
              HasError(ErrorKind::ToolFailed, "Git command failed: git tag -d beta - error: x\n"));
  EXPECT_THAT(Status(fail(tag_error::user_cancelled())), HasError(ErrorKind::Cancelled, "User cancelled operation"));
  EXPECT_THAT(Status(fail(tag_error::remote_operation_failed("origin", "e"))),
              HasError(ErrorKind::ToolFailed, "Remote operation failed: origin - e"));
}

TEST(TagErrors, TextsAndKinds) {
  const std::vector<std::tuple<Error, ErrorKind, std::string>> cases{
      {tag_error::repository_not_found("/x"), ErrorKind::NotFound, "Git repository not found or invalid: /x"},
      {tag_error::git_command_failed("git fetch", "timed out after 3 s", ErrorKind::TimedOut), ErrorKind::TimedOut,
       "Git command failed: git fetch - timed out after 3 s"},
      {tag_error::tag_not_found("v1"), ErrorKind::NotFound, "Tag not found: v1"},
      {tag_error::io("disk"), ErrorKind::Io, "IO error: disk"},
      {tag_error::backup_failed("full"), ErrorKind::Io, "Backup operation failed: full"},
      {tag_error::invalid_configuration("x"), ErrorKind::InvalidArgument, "Invalid configuration: x"},
      {tag_error::permission_denied("y"), ErrorKind::PermissionDenied, "Permission denied: y"},
  };
  for (const auto& [error, kind, text] : cases) {
    EXPECT_EQ(error.text(), text);
    EXPECT_EQ(error.kind(), kind) << text;
  }
}

TEST(TagDryRun, FollowsTheCommandTexts) {
  process::FakeRunner fake;
  auto m = build_tag_manager_config(std::string("/nowhere"), true, false, "minimal", std::nullopt, std::nullopt,
                                    false, test::process_outside().with_runner(fake));
  EXPECT_TRUE(check_tag_repository(m.config));
  EXPECT_EQ(git::run_git(tag_git_config(m.config), {}).value(), "[DRY RUN] git ");
  auto tags = list_git_tags(m.config).value();
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].name, "[DRY RUN] git tag --sort=-creatordate --format=%(refname:short)");
  EXPECT_EQ(tags[0].commit_hash, "%(objectname:short)");
  EXPECT_EQ(tags[0].subject, "%(subject)");
  EXPECT_TRUE(tags[0].is_local);
  EXPECT_TRUE(tags[0].is_remote);
  EXPECT_FALSE(tags[0].created_at);
  auto all = execute_tag_operation(m, TagOperation::delete_all());
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->total_tags, 1u);
  EXPECT_EQ(all->successful_operations, 1u);
  EXPECT_TRUE(fake.calls().empty());
}

TEST(TagListing, SortsAndMergesWhatGitAnswers) {
  // Local listing with NUL-ended fields, the last tag without a readable date.
  std::string nul(1, '\0');
  auto record = [&](std::string name, std::string date, std::string subject) {
    return name + nul + "abc" + nul + "abcdef" + nul + date + nul + subject + nul + nul + nul + nul + nul + "commit" +
           nul;
  };
  std::string listing = record("old", "Mon Jan 15 10:30:00 2024 +0000", "s") + "\n" +
                        record("new", "Tue Jan 16 10:30:00 2024 +0000", "s") + "\n" + record("a", "", "") + "\n" +
                        record("B", "", "") + "\n";
  bool listing_fails = false;
  process::FakeRunner fake([&](const process::Command& c) -> Result<process::Outcome> {
    const auto& a = c.args;
    if (a[0] == "tag" && a.size() == 3) {
      if (listing_fails) return process::exited(1, "", "error\n");
      return process::exited(0, listing);
    }
    if (a[0] == "tag") return process::exited(0, "plain1\nplain2\n");
    if (a[0] == "remote") return process::exited(0, "up\n");
    if (a[0] == "fetch") return process::exited(1, "", "fatal: unreachable\n");
    if (a[0] == "ls-remote")
      return process::exited(0, "111\trefs/tags/new\n222\trefs/tags/new^{}\n333\trefs/tags/only-remote\n"
                                "444\trefs/heads/main\nno tab here\n");
    return process::exited(1);
  });
  auto config = default_tag_manager_config(test::process_outside().with_runner(fake));
  auto tags = list_git_tags(config).value();
  std::vector<std::string> names;
  for (auto& t : tags) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"new", "old", "B", "a"}));
  EXPECT_TRUE(tags[0].is_remote);
  EXPECT_FALSE(tags[1].is_remote);
  EXPECT_TRUE(tags[0].is_local);

  // Both listings fail: plain names locally, the remote's reference list for it.
  listing_fails = true;
  tags = list_git_tags(config).value();
  names.clear();
  for (auto& t : tags) names.push_back(t.name + (t.is_local ? "+L" : "") + (t.is_remote ? "+R" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"new+R", "only-remote+R", "plain1+L", "plain2+L"}));
}

TEST(TagBackup, StripsCredentialsFromUrls) {
  EXPECT_EQ(strip_url_credentials("https://user:s3cret@example.invalid/a/b.git"), "https://example.invalid/a/b.git");
  EXPECT_EQ(strip_url_credentials("https://ghp_token@example.invalid"), "https://example.invalid");
  EXPECT_EQ(strip_url_credentials("ssh://git@example.invalid:22/x.git"), "ssh://example.invalid:22/x.git");
  EXPECT_EQ(strip_url_credentials("https://example.invalid/a@b"), "https://example.invalid/a@b");
  EXPECT_EQ(strip_url_credentials("git@example.invalid:x/y.git"), "git@example.invalid:x/y.git");
  EXPECT_EQ(strip_url_credentials("/srv/repo.git"), "/srv/repo.git");
}

TEST(TagBackup, ReadsTheUrlInTheRepositoryItself) {
  GitSandbox repo;
  repo.git_ok({"remote", "set-url", "origin", "https://ada:s3cret@example.invalid/halvo.git"});
  auto config = default_tag_manager_config(test::process_outside());
  config.repository_path = repo.work().string();
  ScopedCwd cwd(repo.root());  // not a repository
  EXPECT_EQ(backup_repository_url(config), "https://example.invalid/halvo.git");
  config.repository_path.reset();
  EXPECT_EQ(backup_repository_url(config), "unknown");
}

TEST_F(TagCommands, ListsLocalAndRemoteTagsNewestFirst) {
  two_tags();
  ScopedCwd cwd(repo.work());
  auto tags = commands.ok_json("get_git_tags");
  ASSERT_EQ(tags.size(), 2u) << tags.dump();
  EXPECT_EQ(tags[0]["name"], "v2");
  EXPECT_EQ(tags[0]["is_local"], true);
  EXPECT_EQ(tags[0]["is_remote"], false);
  EXPECT_EQ(tags[0]["created_at"], "2024-01-01T00:03:20Z");
  EXPECT_EQ(tags[1]["name"], "v1");
  EXPECT_EQ(tags[1]["is_local"], true);
  EXPECT_EQ(tags[1]["is_remote"], true);
  EXPECT_EQ(tags[1]["creator"], "Ada Tester");
  EXPECT_EQ(tags[1]["message"], "Release one");
  EXPECT_EQ(tags[1]["size"], nullptr);

  // A tag that only the origin has: fetched for the listing, but not local before it.
  repo.git_ok({"push", "-q", "origin", "HEAD:refs/tags/v3"});
  auto with_remote_only = commands.ok_json("get_git_tags");
  ASSERT_EQ(with_remote_only.size(), 3u);
  EXPECT_EQ(with_remote_only[2]["name"], "v1");
  // v3 shares its commit's date with v2, so the two may come in either order.
  auto v3 = with_remote_only[0]["name"] == "v3" ? with_remote_only[0] : with_remote_only[1];
  EXPECT_EQ(v3["name"], "v3");
  EXPECT_EQ(v3["is_local"], false);
  EXPECT_EQ(v3["is_remote"], true);
  std::vector<std::string> keys;
  auto ordered = commands.ok_json<json::OrderedValue>("get_git_tags");
  for (auto& [k, v] : ordered[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "commit_hash", "full_commit_hash", "created_at", "creator_date",
                                            "message", "subject", "author", "creator", "is_annotated", "is_local",
                                            "is_remote", "size"}));
}

TEST_F(TagCommands, SubjectsAndBodiesStayInTheirFields) {
  repo.commit("first", 100);
  repo.tag("odd", 100, "Subject | with bar\n\nBody line one\nBody | line two");
  ScopedCwd cwd(repo.work());
  auto tags = commands.ok_json("get_git_tags", {{"remotes", Json::array()}});
  ASSERT_EQ(tags.size(), 1u) << tags.dump();
  EXPECT_EQ(tags[0]["name"], "odd");
  EXPECT_EQ(tags[0]["subject"], "Subject | with bar");
  EXPECT_EQ(tags[0]["creator"], "Ada Tester");
  EXPECT_EQ(tags[0]["message"], "Subject | with bar\n\nBody line one\nBody | line two");
}

// Lines of git's own answer, without the empty last one.
std::vector<std::string> output_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(out);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Runs a shell script in the work folder with the sandbox's identity.
void run_script(const GitSandbox& repo, const std::string& script) {
  auto c = process::shell_command(script);
  c.cwd = repo.work();
  c.env_set = {{"GIT_AUTHOR_NAME", "Ada Tester"},    {"GIT_AUTHOR_EMAIL", "ada@example.invalid"},
               {"GIT_COMMITTER_NAME", "Ada Tester"}, {"GIT_COMMITTER_EMAIL", "ada@example.invalid"},
               {"GIT_CONFIG_GLOBAL", "/dev/null"}};
  auto r = process::system_runner().run(c);
  ASSERT_TRUE(r && r->success()) << (r ? r->err : r.error().text());
}

// The real runner, counting the children it starts (from any thread: the
// tag listing asks the remotes while it lists the local tags).
class CountingRunner final : public process::Runner {
 public:
  Result<process::Outcome> run(const process::Command& c) override {
    ++runs;
    return process::system_runner().run(c);
  }
  std::atomic<int> runs{0};
};

// Lightweight and annotated tags side by side, on commits whose subjects hold
// "|": each tag is annotated exactly where git's object type says "tag", and
// its names and object agree with git's for-each-ref.
TEST_F(TagCommands, AnnotatedExactlyWhereGitHasATagObject) {
  struct Case {
    const char* name;
    const char* annotation;  // empty: lightweight
    const char* commit;      // the subject of the commit it names
  };
  const std::vector<Case> cases = {
      {"light-1", "", "feat: first"},
      {"light-bar", "", "docs: use 'tool -h | tool'"},
      {"ann-1", "Release one", "feat: first"},
      {"ann-bar", "Subject | with bar\n\nBody | line", "docs: use 'tool -h | tool'"},
      {"light-2", "", "fix: a|b|c"},
      {"ann-2", "Release two", "fix: a|b|c"},
      {"light-3", "", "fix: a|b|c"},
  };
  long t = 100;
  std::string head;
  for (const auto& c : cases) {
    if (head != c.commit) repo.commit(head = c.commit, t);
    repo.tag(c.name, t += 10, c.annotation);
  }
  ScopedCwd cwd(repo.work());
  auto tags = commands.ok_json("get_git_tags", {{"remotes", Json::array()}});
  std::map<std::string, Json> by_name;
  for (auto& t : tags) by_name[t["name"]] = t;

  // git's word: name, full object name, object type, one tag a line.
  auto listed = output_lines(repo.git_ok(
      {"for-each-ref", "--format=%(refname:short) %(objectname) %(objecttype) %(*objectname)", "refs/tags/"}));
  ASSERT_EQ(listed.size(), cases.size());
  ASSERT_EQ(by_name.size(), cases.size()) << tags.dump();
  std::uint64_t annotated = 0;
  for (const auto& line : listed) {
    std::istringstream in(line);
    std::string name, object, type;
    in >> name >> object >> type;
    SCOPED_TRACE(name);
    ASSERT_TRUE(by_name.count(name));
    const auto& t = by_name[name];
    EXPECT_EQ(t["is_annotated"], type == "tag");
    EXPECT_EQ(t["full_commit_hash"], object);
    annotated += type == "tag";
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(by_name[c.name]["is_annotated"], *c.annotation != '\0');
    EXPECT_EQ(by_name[c.name]["subject"], *c.annotation ? output_lines(c.annotation)[0] : std::string(c.commit));
  }
  auto summary = commands.ok_json("backup_git_tags", {{"backupPath", "b.json"}, {"remotes", Json::array()}});
  auto doc = Json::parse(test::read_file(repo.work() / "b.json"));
  EXPECT_EQ(doc["statistics"]["annotated_tags"], annotated);
  EXPECT_EQ(doc["statistics"]["lightweight_tags"], cases.size() - annotated);
}

// 500 tags, lightweight and annotated, locally and on a bare origin, deleted
// by a handful of git runs, each tag's outcome as git has it afterwards.
TEST_F(TagCommands, DeletesFiveHundredTagsInBatches) {
  repo.commit("first", 100);
  // 400 lightweight and 100 annotated tags, all pushed; then 10 more only here.
  run_script(repo,
             "set -e; sha=$(git rev-parse HEAD); i=1; while [ $i -le 400 ]; do echo \"create refs/tags/l$i $sha\"; "
             "i=$((i+1)); done | git update-ref --stdin; "
             "i=1; while [ $i -le 100 ]; do printf 'tag a%d\\nfrom %s\\ntagger T <t@x> 1704067200 +0000\\n"
             "data 4\\nann\\n\\n' $i $sha; i=$((i+1)); done | git fast-import --quiet; "
             "git push -q origin main --tags; "
             "i=1; while [ $i -le 10 ]; do git tag local$i; i=$((i+1)); done");
  const auto on_origin_before = output_lines(repo.git_ok({"ls-remote", "--tags", "--refs", repo.origin().string()}));
  ASSERT_EQ(on_origin_before.size(), 500u);
  ASSERT_EQ(output_lines(repo.git_ok({"tag", "-l"})).size(), 510u);

  CountingRunner counting;
  auto m = build_tag_manager_config(repo.work().string(), false, true, "minimal", std::nullopt, std::nullopt, false,
                                    test::process_outside().with_runner(counting));
  auto summary = execute_tag_operation(m, TagOperation::delete_all());
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->total_tags, 510u);
  ASSERT_EQ(summary->results.size(), 510u);
  // Listing (5 runs) and deletion: two listings of the local tags, two
  // batches of `git tag -d`, the origin's references and one push.
  EXPECT_LE(counting.runs.load(), 12) << "git ran per tag";

  // After: git has no tag left here or on the origin.
  EXPECT_EQ(repo.git_ok({"for-each-ref", "refs/tags/"}), "");
  EXPECT_EQ(repo.git_ok({"ls-remote", "--tags", repo.origin().string()}), "");
  std::uint64_t ok = 0;
  for (const auto& r : summary->results) {
    SCOPED_TRACE(r.tag_name);
    const bool pushed = !r.tag_name.starts_with("local");
    EXPECT_TRUE(r.local_success);
    ASSERT_EQ(r.remote_results.size(), 1u);
    EXPECT_EQ(r.remote_results.at("origin"), pushed);
    EXPECT_FALSE(r.error_message);
    ok += pushed;
  }
  EXPECT_EQ(summary->successful_operations, ok);
  EXPECT_EQ(summary->failed_operations, 510u - ok);
}

// What each tag's result says is what git did: a tag the remote refuses to
// delete stays there and says false while the others of its push go, a name
// the remote holds only as a branch touches no branch, one tag alone gives
// one result.
TEST_F(TagCommands, EachTagsOutcomeIsWhatGitDid) {
  repo.commit("first", 100);
  for (auto name : {"t1", "t2", "t3"}) repo.tag(name, 100);
  repo.tag("t4", 100, "annotated");
  repo.git_ok({"push", "-q", "origin", "main", "--tags"});
  repo.git_ok({"push", "-q", "origin", "main:refs/heads/t5"});
  repo.tag("t5", 100);
  const auto hook = repo.origin() / "hooks" / "update";
  std::ofstream(hook) << "#!/bin/sh\n[ \"$1\" = refs/tags/t2 ] && exit 1\nexit 0\n";
  fs::permissions(hook, fs::perms::owner_all);
  ScopedCwd cwd(repo.work());

  auto all = commands.ok_json("delete_all_git_tags", {{"remotes", {"origin"}}});
  ASSERT_EQ(all["results"].size(), 5u) << all.dump();
  const auto on_origin = output_lines(repo.git_ok({"ls-remote", "--tags", "--refs", repo.origin().string()}));
  ASSERT_EQ(on_origin.size(), 1u);
  EXPECT_TRUE(on_origin[0].ends_with("refs/tags/t2"));
  for (auto& r : all["results"]) {
    SCOPED_TRACE(r.dump());
    const auto name = r["tag_name"].get<std::string>();
    EXPECT_EQ(r["local_success"], true);
    EXPECT_EQ(r["remote_results"]["origin"], name != "t2" && name != "t5");
  }
  EXPECT_EQ(all["failed_operations"], 2);
  EXPECT_EQ(all["successful_operations"], 3);
  EXPECT_EQ(repo.git_ok({"for-each-ref", "refs/tags/"}), "");
  EXPECT_NE(repo.git_ok({"ls-remote", "--heads", repo.origin().string()}).find("refs/heads/t5"), std::string::npos);

  fs::remove(hook);
  repo.git_ok({"fetch", "-q", "origin", "--tags"});
  auto one = commands.ok_json("delete_git_tag", {{"tagName", "t2"}});
  ASSERT_EQ(one["results"].size(), 1u);
  EXPECT_EQ(one["results"][0]["local_success"], true);
  EXPECT_EQ(one["results"][0]["remote_results"], Json({{"origin", true}}));
  EXPECT_EQ(repo.git_ok({"ls-remote", "--tags", repo.origin().string()}), "");
}

TEST_F(TagCommands, DeletesATagLocallyAndOnTheOrigin) {
  two_tags();
  ASSERT_TRUE(repo.origin_has_tag("v1"));
  ScopedCwd cwd(repo.work());
  auto summary = commands.ok_json("delete_git_tag", {{"tagName", "v1"}});
  EXPECT_EQ(summary["operation_type"], "delete_one");
  EXPECT_EQ(summary["total_tags"], 1);
  EXPECT_EQ(summary["successful_operations"], 1);
  EXPECT_EQ(summary["failed_operations"], 0);
  EXPECT_EQ(summary["results"][0]["tag_name"], "v1");
  EXPECT_EQ(summary["results"][0]["remote_results"], Json({{"origin", true}}));
  EXPECT_EQ(summary["duration"], Json({{"secs", 0}, {"nanos", 0}}));
  EXPECT_FALSE(repo.local_has_tag("v1"));
  EXPECT_FALSE(repo.origin_has_tag("v1"));
  EXPECT_TRUE(repo.local_has_tag("v2"));

  // Not a tag: answered, counted as failed; the remotes are still tried.
  auto again = commands.ok_json("delete_git_tag", {{"tagName", "v1"}});
  EXPECT_EQ(again["failed_operations"], 1);
  EXPECT_EQ(again["results"][0]["local_success"], false);
  EXPECT_TRUE(again["results"][0]["remote_results"].contains("origin"));
  // An unreachable remote fails on its own.
  repo.git_ok({"remote", "add", "gone", (repo.root() / "does-not-exist").string()});
  auto unreachable = commands.ok_json("delete_git_tag", {{"tagName", "v2"}, {"remotes", {"gone"}}});
  EXPECT_EQ(unreachable["results"][0]["local_success"], true);
  EXPECT_EQ(unreachable["results"][0]["remote_results"]["gone"], false);
}

TEST_F(TagCommands, DeletesOnlyTheTagNeverABranchOfTheSameName) {
  two_tags();
  // The origin has a branch named like each tag; v2 is a branch there only.
  repo.git_ok({"push", "-q", "origin", "main:refs/heads/v1", "main:refs/heads/v2"});
  ScopedCwd cwd(repo.work());
  auto one = commands.ok_json("delete_git_tag", {{"tagName", "v1"}});
  EXPECT_EQ(one["results"][0]["remote_results"], Json({{"origin", true}}));
  EXPECT_FALSE(repo.origin_has_tag("v1"));
  auto branches = repo.git_ok({"ls-remote", "--heads", repo.origin().string()});
  EXPECT_NE(branches.find("refs/heads/v1"), std::string::npos) << branches;
  auto two = commands.ok_json("delete_git_tag", {{"tagName", "v2"}});
  EXPECT_EQ(two["results"][0]["local_success"], true);
  EXPECT_EQ(two["results"][0]["remote_results"], Json({{"origin", false}}));  // no such tag there, and the branch stays
  branches = repo.git_ok({"ls-remote", "--heads", repo.origin().string()});
  EXPECT_NE(branches.find("refs/heads/v2"), std::string::npos) << branches;

  for (std::string name : {"refs/heads/main", "refs/tags/v1"}) {
    auto r = commands.invoke("delete_git_tag", {{"tagName", name}});
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error().text(), "Invalid configuration: Invalid tag name: " + name);
  }
  EXPECT_NE(repo.git_ok({"ls-remote", "--heads", repo.origin().string()}).find("refs/heads/main"), std::string::npos);
}

TEST_F(TagCommands, AStalledRemoteEndsTheListingAtTheTimeLimit) {
  two_tags();
  git::testing::SilentServer stalled;
  env::ScopedOverride limit("HALVO_GIT_NETWORK_TIMEOUT_SECS", "1");
  repo.git_ok({"remote", "set-url", "origin", stalled.url()});
  ScopedCwd cwd(repo.work());
  auto begun = std::chrono::steady_clock::now();
  auto r = commands.invoke("get_git_tags");
  ASSERT_FALSE(r.has_value());
  // The remote's tag references are its first question to the remote.
  EXPECT_EQ(r.error().text(), "Git command failed: git ls-remote --tags origin - timed out after 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
  repo.git_ok({"remote", "set-url", "origin", repo.origin().string()});
  EXPECT_EQ(commands.ok_json("get_git_tags").size(), 2u);
}

TEST_F(TagCommands, RefusesNamesThatReadAsOptionsAndRunsNothing) {
  two_tags();
  ScopedCwd cwd(repo.work());
  auto r = commands.invoke("delete_git_tag", {{"tagName", "--upload-pack=x"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "Invalid configuration: Invalid tag name: --upload-pack=x");
  auto remote = commands.invoke("delete_git_tag", {{"tagName", "v1"}, {"remotes", {"--receive-pack=x"}}});
  EXPECT_EQ(remote.error().text(), "Invalid configuration: Invalid remote name: --receive-pack=x");
  EXPECT_TRUE(repo.local_has_tag("v1"));
  {
    // Refused before the repository check: outside any repository the answer is the same.
    ScopedCwd outside(repo.root());
    EXPECT_EQ(commands.error("delete_git_tag", {{"tagName", "--upload-pack=x"}}),
              "Invalid configuration: Invalid tag name: --upload-pack=x");
  }
  EXPECT_FALSE(commands.invoke("delete_git_tag").has_value());
  EXPECT_FALSE(commands.invoke("delete_git_tag", {{"tagName", 5}}).has_value());

  process::FakeRunner fake;
  auto m = build_tag_manager_config({}, false, false, "minimal", {}, {}, false, test::process_outside().with_runner(fake));
  EXPECT_FALSE(execute_tag_operation(m, TagOperation::delete_one("--upload-pack=x")).has_value());
  EXPECT_FALSE(execute_tag_operation(m, TagOperation::delete_one("-d")).has_value());
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(TagCommands, BacksUpEveryTag) {
  two_tags();
  ScopedCwd cwd(repo.work());
  auto summary = commands.ok_json("backup_git_tags", {{"backupPath", "b/t.json"}});
  EXPECT_EQ(summary["operation_type"], "backup");
  EXPECT_EQ(summary["total_tags"], 2);
  EXPECT_EQ(summary["results"], Json::array());
  auto text = test::read_file(repo.work() / "b/t.json");
  auto doc = Json::parse(text);
  EXPECT_EQ(doc["backup_metadata"]["backup_tool"], "halvo-git-tag-manager");
  EXPECT_EQ(doc["backup_metadata"]["config"], Json({{"dry_run", false}, {"remotes", {"origin"}}}));
  EXPECT_EQ(doc["backup_metadata"]["repository_url"], repo.origin().string());
  EXPECT_EQ(doc["backup_metadata"]["total_tags"], 2);
  EXPECT_EQ(doc["backup_metadata"]["version"], "1.0");
  EXPECT_EQ(doc["statistics"]["annotated_tags"], 1);  // v2 is lightweight, though it shows its commit's subject
  EXPECT_EQ(doc["statistics"]["lightweight_tags"], 1);
  EXPECT_EQ(doc["statistics"]["tags_with_messages"], 2);
  EXPECT_EQ(doc["statistics"]["date_range"],
            Json({{"earliest", "2024-01-01T00:01:40Z"}, {"latest", "2024-01-01T00:03:20Z"}}));
  ASSERT_EQ(doc["tags"].size(), 2u);
  EXPECT_EQ(doc["tags"][0]["name"], "v2");
  EXPECT_EQ(doc["tags"][1]["name"], "v1");
  // Pretty, keys sorted at every depth, no final line break.
  EXPECT_EQ(text.substr(0, 43), "{\n  \"backup_metadata\": {\n    \"backup_tool\":");
  EXPECT_NE(text.find("\n      \"author\": \"Ada Tester\",\n      \"commit_hash\": "), std::string::npos);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(doc.dump(2), text);
  // Nothing but the backup is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(repo.work() / "b"), fs::directory_iterator{}), 1);

  // Without a backup path: a time-stamped file in the working directory.
  commands.ok_json("backup_git_tags", {{"remotes", Json::array()}});
  bool found = false;
  for (auto& e : fs::directory_iterator(repo.work()))
    found |= e.path().filename().string().starts_with("git-tags-backup-") && e.path().extension() == ".json";
  EXPECT_TRUE(found);

  auto into_dir = commands.invoke("backup_git_tags", {{"backupPath", "b"}});
  EXPECT_EQ(into_dir.error().text(), "Backup operation failed: Failed to create backup file: Is a directory");
}

TEST_F(TagCommands, BackupOfNoTags) {
  repo.commit("first", 100);
  ScopedCwd cwd(repo.work());
  commands.ok_json("backup_git_tags", {{"backupPath", (repo.work() / "empty.json").string()}});
  auto doc = Json::parse(test::read_file(repo.work() / "empty.json"));
  EXPECT_EQ(doc["tags"], Json::array());
  EXPECT_EQ(doc["statistics"]["date_range"], Json({{"earliest", nullptr}, {"latest", nullptr}}));
  EXPECT_EQ(doc["statistics"]["annotated_tags"], 0);
  EXPECT_NE(test::read_file(repo.work() / "empty.json").find("\"tags\": []"), std::string::npos);
}

TEST_F(TagCommands, BackupsStayInTheWorkingTreeOutsideGit) {
  two_tags();
  test::TempDir elsewhere;
  env::ScopedOverride documents{"HALVO_DOCUMENTS_DIR", (elsewhere / "docs").string()};
  env::ScopedOverride data{"HALVO_DATA_DIR", (elsewhere / "data").string()};
  ScopedCwd cwd(repo.work());
  auto head = test::read_file(repo.work() / ".git/HEAD");
  auto config = test::read_file(repo.work() / ".git/config");
  auto outside = elsewhere.write("outside.txt", "kept\n");
  fs::create_directories(repo.work() / "sub");
  const std::pair<std::string, std::string> refused[] = {
      {".git/HEAD", "Refusing to write into the repository's .git folder: .git/HEAD"},
      {".git/config", "Refusing to write into the repository's .git folder: .git/config"},
      {"sub/../.git/hooks/pre-commit", "Refusing to write into the repository's .git folder"},
      {(repo.work() / ".git").string(), "Refusing to write into the repository's .git folder"},
      {"../origin.git/config", "Path is outside the allowed folders"},
      {outside.string(), "Path is outside the allowed folders"},
      {"../../../../../../../../tmp/backup.json", "Path is outside the allowed folders"},
  };
  for (const auto& [path, error] : refused) {
    auto r = commands.invoke("backup_git_tags", {{"backupPath", path}});
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_THAT(r, HasError(StartsWith("Backup operation failed: Failed to create backup file: ")));
    EXPECT_THAT(r, HasError(HasSubstr(error))) << path;
  }
  EXPECT_EQ(test::read_file(repo.work() / ".git/HEAD"), head);
  EXPECT_EQ(test::read_file(repo.work() / ".git/config"), config);
  EXPECT_EQ(test::read_file(outside), "kept\n");
  EXPECT_EQ(commands.error("delete_all_git_tags", {{"backupPath", ".git/config"}}),
            "Backup operation failed: Failed to create backup file: Refusing to write into the repository's .git "
            "folder: .git/config");
  EXPECT_TRUE(repo.local_has_tag("v1"));

  // A link at the backup path is replaced by the backup; what it led to stays.
  auto inside = repo.work() / "file.txt";
  auto before = test::read_file(inside);
  fs::create_symlink(inside, repo.work() / "link.json");
  fs::create_symlink(repo.work() / ".git/config", repo.work() / "config-link.json");
  for (auto link : {"link.json", "config-link.json"}) {
    commands.ok_json("backup_git_tags", {{"backupPath", link}});
    EXPECT_FALSE(fs::is_symlink(repo.work() / link)) << link;
    EXPECT_EQ(Json::parse(test::read_file(repo.work() / link))["tags"].size(), 2u) << link;
  }
  EXPECT_EQ(test::read_file(inside), before);
  EXPECT_EQ(test::read_file(repo.work() / ".git/config"), config);

  // Documents is allowed too, and a repository path that is not the working directory.
  ScopedCwd away(repo.root());
  fs::create_directories(elsewhere / "docs");
  commands.ok_json("backup_git_tags",
                   {{"repositoryPath", repo.work().string()}, {"backupPath", (elsewhere / "docs/tags.json").string()}});
  EXPECT_TRUE(fs::exists(elsewhere / "docs/tags.json"));
  auto summary =
      commands.ok_json("backup_git_tags", {{"repositoryPath", repo.work().string()}, {"remotes", Json::array()}});
  EXPECT_EQ(summary["total_tags"], 2);
  bool in_repo = false;
  for (auto& e : fs::directory_iterator(repo.work()))
    in_repo |= e.path().filename().string().starts_with("git-tags-backup-");
  EXPECT_TRUE(in_repo) << "the default backup goes to the repository folder";
}

TEST_F(TagCommands, DryRunsWriteNoBackup) {
  two_tags();
  ScopedCwd cwd(repo.work());
  for (auto command : {"delete_all_git_tags", "backup_git_tags"}) {
    auto summary = commands.ok_json(command, {{"dryRun", true}, {"backupPath", "dry.json"}});
    EXPECT_FALSE(summary.is_null()) << command;
    EXPECT_FALSE(fs::exists(repo.work() / "dry.json")) << command;
  }
  EXPECT_EQ(commands.ok_json("delete_all_git_tags", {{"dryRun", true}})["operation_type"], "delete_all");
  for (auto& e : fs::directory_iterator(repo.work()))
    EXPECT_FALSE(e.path().filename().string().starts_with("git-tags-backup-")) << e.path();
  EXPECT_TRUE(repo.local_has_tag("v1"));
  EXPECT_TRUE(repo.origin_has_tag("v1"));
}

TEST_F(TagCommands, DeleteAllBacksUpFirstAndStopsWhenItCannot) {
  two_tags();
  ScopedCwd cwd(repo.work());
  fs::create_directories(repo.work() / "taken");
  auto refused = commands.invoke("delete_all_git_tags", {{"backupPath", "taken"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "Backup operation failed: Failed to create backup file: Is a directory");
  EXPECT_TRUE(repo.local_has_tag("v1"));
  EXPECT_TRUE(repo.local_has_tag("v2"));
  EXPECT_TRUE(repo.origin_has_tag("v1"));

  auto summary = commands.ok_json("delete_all_git_tags", {{"backupPath", "saved.json"}});
  EXPECT_EQ(summary["operation_type"], "delete_all");
  EXPECT_EQ(summary["total_tags"], 2);
  // v2 never was on origin, so its remote deletion fails.
  EXPECT_EQ(summary["successful_operations"], 1);
  EXPECT_EQ(summary["failed_operations"], 1);
  EXPECT_FALSE(repo.local_has_tag("v1"));
  EXPECT_FALSE(repo.local_has_tag("v2"));
  EXPECT_FALSE(repo.origin_has_tag("v1"));
  auto doc = Json::parse(test::read_file(repo.work() / "saved.json"));
  EXPECT_EQ(doc["tags"].size(), 2u);
}

TEST_F(TagCommands, PreviewAndRepositoryChecks) {
  two_tags();
  ScopedCwd cwd(repo.work());
  EXPECT_EQ(commands.ok_json("preview_git_tag_operations")["total_tags"], 1);  // dry run unless told otherwise
  EXPECT_EQ(commands.ok_json("preview_git_tag_operations", {{"dryRun", nullptr}})["total_tags"], 1);
  auto real = commands.ok_json("preview_git_tag_operations", {{"dryRun", false}});
  EXPECT_EQ(real["total_tags"], 2);
  EXPECT_EQ(real["operation_type"], "preview");

  auto plain = repo.root() / "plain";
  fs::create_directories(plain);
  EXPECT_EQ(commands.error("get_git_tags", {{"repositoryPath", plain.string()}}),
            "Git repository not found or invalid: " + plain.string());
  EXPECT_EQ(commands
                .invoke("init_tag_manager", {{"repositoryPath", plain.string()},
                                             {"dryRun", false},
                                             {"skipConfirmation", false},
                                             {"logLevel", "x"},
                                             {"autoBackup", true}})
                .error().text(),
            "Git repository not found or invalid: " + plain.string());
  EXPECT_EQ(commands
                .invoke("init_tag_manager",
                        {{"dryRun", false}, {"skipConfirmation", false}, {"logLevel", "x"}, {"autoBackup", true}})
                .value(),
            "\"Tag manager initialized successfully\"");
  EXPECT_FALSE(commands.invoke("init_tag_manager", {{"dryRun", false}}).has_value());  // required options missing
  EXPECT_EQ(commands.ok("check_git_repository"), "true");
  EXPECT_EQ(commands.ok("check_git_repository", {{"path", (repo.root() / "nope").string()}}), "false");
  EXPECT_EQ(commands.ok("get_git_remotes"), "[\"origin\"]");
  repo.git_ok({"remote", "add", "backup", (repo.root() / "nope").string()});
  EXPECT_EQ(commands.ok("get_git_remotes"), "[\"backup\",\"origin\"]");
  EXPECT_EQ(commands.error("get_git_remotes", {{"path", plain.string()}}).rfind("Git command failed: git remote - ", 0),
            0u);
  {
    ScopedCwd elsewhere(plain);
    EXPECT_EQ(commands
                  .invoke("init_tag_manager",
                          {{"dryRun", false}, {"skipConfirmation", false}, {"logLevel", "x"}, {"autoBackup", true}})
                  .error().text(),
              "Git repository not found or invalid: current directory");
  }
}

// A dry run is refused wherever the real run is: outside a repository, and
// with a remote name git would read as an option.
TEST_F(TagCommands, DryRunsCheckWhatRealRunsCheck) {
  two_tags();
  auto plain = repo.root() / "plain";
  fs::create_directories(plain);
  const std::string not_found = "Git repository not found or invalid: " + plain.string();
  const std::vector<std::pair<std::string, Json>> calls = {
      {"delete_all_git_tags", Json::object()},
      {"delete_git_tag", {{"tagName", "v1"}}},
      {"backup_git_tags", Json::object()},
      {"preview_git_tag_operations", Json::object()},
      {"analyze_git_repository", Json::object()},
  };
  for (const auto& [command, extra] : calls)
    for (bool dry : {false, true}) {
      Json args = extra;
      args["repositoryPath"] = plain.string();
      args["dryRun"] = dry;
      auto r = commands.invoke(command, args);
      ASSERT_FALSE(r.has_value()) << command << " dry " << dry << ": " << *r;
      EXPECT_EQ(r.error().text(), not_found) << command << " dry " << dry;
    }
  ScopedCwd cwd(repo.work());
  for (auto command : {"delete_all_git_tags", "delete_git_tag"})
    for (bool dry : {false, true}) {
      auto r = commands.invoke(command, {{"tagName", "v1"}, {"dryRun", dry}, {"remotes", {"--receive-pack=x"}}});
      ASSERT_FALSE(r.has_value()) << command << " dry " << dry;
      EXPECT_EQ(r.error().text(), "Invalid configuration: Invalid remote name: --receive-pack=x") << command;
    }
  EXPECT_TRUE(repo.local_has_tag("v1"));
  EXPECT_TRUE(repo.origin_has_tag("v1"));
  // In a repository the dry run still answers without deleting anything.
  EXPECT_EQ(commands.ok_json("delete_all_git_tags", {{"dryRun", true}})["operation_type"], "delete_all");
  EXPECT_TRUE(repo.local_has_tag("v1"));
}

TEST_F(TagCommands, AnalyzesTheRepository) {
  two_tags();
  repo.git_ok({"remote", "add", "mirror", (repo.root() / "missing.git").string()});
  ScopedCwd cwd(repo.work());
  EXPECT_EQ(
      commands.ok("analyze_git_repository", {{"supabaseKey", "anything"}}),
      Json({{"remotes", {"mirror", "origin"}}, {"repository_url", repo.origin().string()}, {"total_tags", 2}}).dump());
  EXPECT_EQ(
      commands.ok("analyze_git_repository", {{"dryRun", true}}),
      R"({"remotes":["[DRY RUN] git remote"],"repository_url":"[DRY RUN] git config --get remote.origin.url","total_tags":1})");
  repo.git_ok({"remote", "remove", "origin"});
  repo.git_ok({"remote", "remove", "mirror"});
  EXPECT_EQ(commands.ok("analyze_git_repository"), R"({"remotes":[],"total_tags":2})");
}

TEST_F(TagCommands, DiagnosesTheGitEnvironment) {
  fs::create_directories(repo.work() / "sub");
  {
    ScopedCwd cwd(repo.work());
    auto d = commands.ok_json("diagnose_git_environment");
    EXPECT_EQ(d["git_directory"], ".git");
    EXPECT_EQ(d["is_git_repository"], true);
    EXPECT_TRUE(d["git_version"].get<std::string>().starts_with("git version"));
  }
  {
    ScopedCwd cwd(repo.root());
    auto d = commands.ok_json("diagnose_git_environment");
    EXPECT_EQ(d["is_git_repository"], false);
    EXPECT_TRUE(d["git_repo_error"].get<std::string>().starts_with("fatal: not a git repository")) << d.dump();
  }
  {
    // A current folder that is gone is one of the answers; git still tells its version.
    auto doomed = repo.root() / "doomed";
    fs::create_directories(doomed);
    ScopedCwd cwd(doomed);
    fs::remove(doomed);
    auto d = commands.ok_json("diagnose_git_environment");
    EXPECT_TRUE(d.contains("current_directory_error")) << d.dump();
    EXPECT_EQ(d["git_available"], true) << d.dump();
    EXPECT_TRUE(d["git_version"].get<std::string>().starts_with("git version")) << d.dump();
  }
  ScopedCwd cwd(repo.work());
  env::ScopedOverride path("PATH", (repo.root() / "no-programs-here").string());
  auto text = commands.ok("diagnose_git_environment");
  auto ordered = json::OrderedValue::parse(text);
  std::vector<std::string> keys;
  for (auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"current_directory", "git_available", "git_error", "git_repo_check_error",
                                            "is_git_repository"}));
  EXPECT_EQ(ordered["git_available"], false);
  EXPECT_EQ(ordered["is_git_repository"], false);
  EXPECT_EQ(ordered["git_error"], "Program not found: git");
}

}  // namespace
}  // namespace halvo::tags
