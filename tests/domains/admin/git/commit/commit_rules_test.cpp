// The rule-based message, the bullet-point helpers and the conventional-commit helpers.
#include "domains/admin/git/commit/core/commit_type_manager.h"
#include "domains/admin/git/git_sandbox.h"
#include "message_fixture.h"

namespace halvo::commit {
namespace {

using testing::Json;

// Covers the commands that build messages from their arguments by fixed rules, without a chat
// model: composing a message with alternatives, joining and counting bullet points, formatting a
// conventional commit, and guessing type or scope from words and paths. Most tests run tables of
// inputs through the command runner and compare the data field of the answer. The last test
// changes the commit type catalogue through its own functions and watches the command's list
// follow.
class RuleCommands : public ::testing::Test, public testing::MessageCommands {
 protected:
  // A null scope leaves the field out of the request altogether; a test that wants an explicit
  // null has to set it afterwards.
  Json request(Json points, std::string type, Json scope) {
    Json r{{"bullet_points", points}, {"commit_type", type}, {"changed_files", Json::array()}, {"style", "conventional"},
           {"max_length", 10},        {"input_language", "German"}, {"output_language", "English"}};
    if (!scope.is_null()) r["scope"] = scope;
    return r;
  }
};

TEST_F(RuleCommands, RuleBasedMessage) {
  struct Case {
    Json points;
    std::string type;
    // Null means no scope, while an empty string counts as one and gives "fix(): y".
    Json scope;
    std::string message;
    // The order is part of the contract: first the message without its scope, if it had one; then
    // the first point alone, if there are several; last the scope "general", if none was given.
    // For "add login" and "fix logout" with the scope auth, that makes "feat: add login, fix
    // logout" and then "feat: add login".
    Json alternatives;
  } cases[] = {
      {{"add login", "fix logout"}, "feat", "auth", "feat(auth): add login, fix logout",
       {"feat: add login, fix logout", "feat: add login"}},
      {{"add login", "fix logout"}, "feat", nullptr, "feat: add login, fix logout",
       {"feat: add login", "feat(general): add login, fix logout"}},
      {{"correct typo"}, "docs", nullptr, "docs: correct typo", {"docs(general): correct typo"}},
      {Json::array(), "chore", nullptr, "chore: ", {"chore(general): "}},
      {Json::array(), "chore", "ui", "chore(ui): ", {"chore: "}},
      {{"y"}, "fix", "", "fix(): y", {"fix: y"}},
      {{"x", "x"}, "fix", nullptr, "fix: x, x", {"fix: x", "fix(general): x, x"}},
      {{"y"}, "", "api", "(api): y", {": y"}},
  };
  for (const auto& c : cases) {
    auto e = commands.ok_json("generate_commit_message", {{"request", request(c.points, c.type, c.scope)}});
    EXPECT_EQ(e["success"], true);
    EXPECT_EQ(e["data"], Json({{"message", c.message}, {"alternatives", c.alternatives}, {"success", true}, {"error", nullptr}}))
        << c.message;
  }
  // Compared as text, which pins the order of the fields as well as their values.
  EXPECT_EQ(
      commands.ok("generate_commit_message", {{"request", request({"y"}, "fix", nullptr)}}),
      R"({"success":true,"data":{"message":"fix: y","alternatives":["fix(general): y"],"success":true,"error":null},"error":null})");
  // Sends the scope as an explicit null, which must act like the missing field in the table above.
  auto with_null = request({"y"}, "fix", nullptr);
  with_null["scope"] = nullptr;
  EXPECT_EQ(commands.ok_json("generate_commit_message", {{"request", with_null}})["data"]["message"], "fix: y");
  // The request may also be an array, read by position: points, type, files, scope, style, length,
  // input language, output language. The "s" in fourth place becomes the scope, so moving a field
  // breaks such callers.
  EXPECT_EQ(commands.ok_json("generate_commit_message", {{"request",
                                                          {Json::array({"a"}), "t", Json::array(), "s", "conventional",
                                                           0, "de", "en"}}})["data"]["message"],
            "t(s): a");

  auto bad = request({"y"}, "fix", nullptr);
  bad.erase("style");
  commands.error("generate_commit_message", {{"request", bad}});
  // Built anew so that the negative length is the only fault and not the style erased before.
  bad = request({"y"}, "fix", nullptr);
  bad["max_length"] = -1;
  commands.error("generate_commit_message", {{"request", bad}});
}

TEST_F(RuleCommands, BulletPointHelpers) {
  // The file list defaults to empty but is still sent, because the commands refuse a call that
  // lacks it, as the last line of this test shows.
  auto args = [](Json points, std::string type, Json files = Json::array()) {
    return Json{{"bulletPoints", points}, {"commitType", type}, {"changedFiles", files}};
  };
  EXPECT_EQ(commands.ok("generate_commit_message_ai", args({"Add login", "Fix typo"}, "feat")),
            R"({"success":true,"data":"feat: Add login, Fix typo","error":null})");
  EXPECT_EQ(commands.ok_json("generate_commit_message_ai", args(Json::array(), "feat"))["data"], "feat: ");
  EXPECT_EQ(commands.ok_json("generate_commit_message_ai", args({"x"}, "", {"a.rs"}))["data"], ": x");
  // Empty points are not filtered out, so the middle one leaves two separators in a row.
  EXPECT_EQ(commands.ok_json("build_analysis_prompt", args({"a", "", "b"}, "feat"))["data"], "Analyze changes: a, , b");
  EXPECT_EQ(commands.ok_json("build_analysis_prompt", args(Json::array(), "feat"))["data"], "Analyze changes: ");
  EXPECT_EQ(commands.ok_json("analyze_changes", args(Json::array(), "x"))["data"], "Analysis of 0 changes");
  EXPECT_EQ(commands.ok_json("analyze_changes", args({"a"}, "x"))["data"], "Analysis of 1 changes");
  // The count is the plain length of the list, with the empty point included.
  EXPECT_EQ(commands.ok_json("analyze_changes", args({"a", "b", ""}, "x"))["data"], "Analysis of 3 changes");
  commands.error("analyze_changes", {{"bulletPoints", Json::array()}, {"commitType", "x"}});
}

TEST_F(RuleCommands, ConventionalHelpers) {
  Json args{{"commitType", "feat"}, {"scope", "api"}, {"description", "add login"}, {"breaking", true}};
  // Both names must give identical answers, so every check runs for each of them.
  for (auto name : {"format_conventional_commit", "format_conventional_commit_ai"}) {
    EXPECT_EQ(commands.ok(name, args), R"({"success":true,"data":"feat(api): add login","error":null})");
    // Walks the scope through its three special forms: null and a missing field drop the brackets,
    // while an empty string keeps them as "feat(): add login".
    auto no_scope = args;
    no_scope["scope"] = nullptr;
    EXPECT_EQ(commands.ok_json(name, no_scope)["data"], "feat: add login");
    no_scope.erase("scope");
    EXPECT_EQ(commands.ok_json(name, no_scope)["data"], "feat: add login");
    no_scope["scope"] = "";
    EXPECT_EQ(commands.ok_json(name, no_scope)["data"], "feat(): add login");
  }
  EXPECT_EQ(
      commands.ok("parse_commit_message", {{"message", "feat(api): add login"}}),
      R"({"success":true,"data":{"commit_hash":"abc123","commit_message":"feat(api): add login",)"
      R"("change_type":"Chore","scope":null,"description":"Change","author":"Developer","date":"2024-01-01"},"error":null})");

  // Type detection ignores case and matches inside words: "Prefix handling" gives fix because it
  // contains "fix", and "TESTS" gives test even as the second point. An empty list falls back to
  // chore for the type and general for the scope.
  struct Case {
    const char* command;
    // The argument name differs between the two commands, so it sits in the table and one loop can
    // serve both.
    const char* key;
    Json list;
    const char* answer;
  } cases[] = {
      {"detect_commit_type", "bulletPoints", {"Fix typo in README"}, "fix"},
      {"detect_commit_type", "bulletPoints", {"Add README section"}, "feat"},
      {"detect_commit_type", "bulletPoints", {"Prefix handling"}, "fix"},
      {"detect_commit_type", "bulletPoints", {"Update dependencies"}, "chore"},
      {"detect_commit_type", "bulletPoints", Json::array(), "chore"},
      {"detect_commit_type", "bulletPoints", {"Clean", "TESTS"}, "test"},
      {"detect_scope", "changedFiles", {"server/src/api/routes.rs"}, "ui"},
      {"detect_scope", "changedFiles", {"Cargo.toml"}, "deps"},
      {"detect_scope", "changedFiles", {"README.md"}, "docs"},
      {"detect_scope", "changedFiles", {"src\\main.rs"}, "general"},
      {"detect_scope", "changedFiles", Json::array(), "general"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(commands.ok_json(c.command, {{c.key, c.list}})["data"], c.answer) << c.command << " " << c.list;
}

TEST_F(RuleCommands, CommitTypesOfTheCatalogue) {
  // The catalogue is worked on from an empty folder, so the added type starts from the defaults
  // alone. The folder is declared before the cwd that points into it and so is destroyed after it.
  test::TempDir project;
  git::testing::ScopedCwd cwd(project.path());
  auto listed = commands.ok_json("get_commit_types")["data"];
  auto defaults = default_commit_types();
  ASSERT_EQ(listed.size(), defaults.size());
  // A listed type carries only key, emoji and description; the label "Mine" given below therefore
  // does not appear in its entry either.
  EXPECT_EQ(listed[0], Json({{"key", defaults[0].key}, {"emoji", defaults[0].emoji}, {"description", defaults[0].description}}));
  ASSERT_TRUE(add_commit_type("my-type", "Mine", "x", "my own", CommitCategory::Custom));
  listed = commands.ok_json("get_commit_types")["data"];
  ASSERT_EQ(listed.size(), defaults.size() + 1);
  // An added type is active at once and goes to the end, behind the defaults.
  EXPECT_EQ(listed.back(), Json({{"key", "my-type"}, {"emoji", "x"}, {"description", "my own"}}));
  auto toggled = toggle_commit_type_active("my-type");
  ASSERT_TRUE(toggled);
  // Only active types are listed, so one toggle takes the new type out and the count returns to
  // that of the defaults.
  EXPECT_EQ(commands.ok_json("get_commit_types")["data"].size(), defaults.size());
}

}  // namespace
}  // namespace halvo::commit
