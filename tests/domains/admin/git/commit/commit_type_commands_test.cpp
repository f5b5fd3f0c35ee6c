// The commit type commands through the dispatcher, on the commit-types file
// of a temporary working directory.
#include <gtest/gtest.h>

#include "domains/admin/git/commit/commands/commit_type_commands.h"
#include "domains/admin/git/commit/register.h"
#include "domains/admin/git/git_sandbox.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::commit {
namespace {

using Json = json::Value;
namespace fs = std::filesystem;

// Runs each commit type command by name through the harness with JSON arguments and compares the
// exact answer text, then looks at the file on disk. The commands get no path: they find the file
// through the working directory, so the fixture first makes the directory, then changes into it,
// then builds the harness, and the members must stay in that order. Failures come in two forms.
// Arguments that cannot be read and unknown categories are command errors, while refusals about a
// key or the stored file are successful answers with `success` false and `data` null.
class CommitTypeCommands : public ::testing::Test {
 protected:
  // Only the key and category vary between tests. The category goes in lower case, as the command
  // expects it, and comes back capitalised in the stored record: `custom` in, `Custom` out.
  Json add_args(std::string key, std::string category = "custom") {
    return {{"key", key}, {"name", "My Type"}, {"emoji", "🎯"}, {"description", "Meine Art"}, {"category", category}};
  }
  fs::path file() const { return dir.path() / ".halvo-commit-types.json"; }

  test::TempDir dir;
  git::testing::ScopedCwd cwd{dir.path()};
  test::CommandHarness commands{register_commit_type_commands};
};

TEST_F(CommitTypeCommands, Listings) {
  auto all = commands.ok_json("get_all_commit_types");
  ASSERT_EQ(all.size(), 14u);
  EXPECT_EQ(all.front()["key"], "feat");
  EXPECT_EQ(all.back()["key"], "wip");
  // Records in their own field order, compact.
  EXPECT_TRUE(commands.ok("get_all_commit_types").starts_with(R"([{"key":"feat","name":"Feature","emoji":)"));
  // These lower-case names are the accepted arguments. The match is exact, which is why `Feature`,
  // the spelling inside a record, is unknown below.
  EXPECT_EQ(
      commands.ok("get_commit_type_categories"),
      R"(["feature","bugfix","documentation","style","performance","testing","build","maintenance","security","custom"])");
  // The three are `feat`, `refactor` and `wip`, the built-in types filed under Feature.
  auto features = commands.ok_json("get_commit_types_by_category", {{"category", "feature"}});
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[0]["key"], "feat");
  // A known category without types gives an empty array, not an error.
  EXPECT_EQ(commands.ok("get_commit_types_by_category", {{"category", "custom"}}), "[]");
  EXPECT_EQ(commands.error("get_commit_types_by_category", {{"category", "Feature"}}), "Unknown category: Feature");
  EXPECT_EQ(commands.error("get_commit_types_by_category", {{"category", ""}}), "Unknown category: ");
  // A value of the wrong JSON type fails while the arguments are read, so the message names the
  // argument and the command. The empty string above is a proper string and gets as far as the
  // category lookup.
  EXPECT_EQ(commands.error("get_commit_types_by_category", {{"category", 3}}),
            "invalid args `category` for command `get_commit_types_by_category`: invalid type: integer `3`, "
            "expected a string");
}

TEST_F(CommitTypeCommands, AddAnswersTheEnvelope) {
  // Inside the envelope the record's fields come in alphabetical order, unlike the listing, which
  // keeps the record's own order.
  EXPECT_EQ(
      commands.ok("add_custom_commit_type", add_args("my-type")),
      R"({"success":true,"message":"Custom commit type added successfully","data":{"category":"Custom",)"
      R"("description":"Meine Art","emoji":"🎯","is_active":true,"is_custom":true,"key":"my-type","name":"My Type"}})");
  EXPECT_EQ(commands.ok_json("get_all_commit_types").size(), 15u);
  EXPECT_EQ(commands.ok("add_custom_commit_type", add_args("my-type")),
            R"({"success":false,"message":"Key already exists: my-type","data":null})");
  // The raw string needs its `x` delimiter because the message itself contains `)"`, which would
  // end a plain one early.
  EXPECT_EQ(
      commands.ok("add_custom_commit_type", add_args("My-Type")),
      R"x({"success":false,"message":"Invalid key format: My-Type. Must be kebab-case (e.g., 'my-commit-type')","data":null})x");
  auto before = test::read_file(file());
  // The category is checked before the key, and nothing is stored.
  EXPECT_EQ(commands.error("add_custom_commit_type", add_args("Bad_Key", "Bugfix")), "Unknown category: Bugfix");
  EXPECT_EQ(test::read_file(file()), before);
  // Four adds were tried and one record exists: the duplicate, the badly formed key and the
  // unknown category left nothing behind.
  auto custom = commands.ok_json("get_commit_types_by_category", {{"category", "custom"}});
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_EQ(custom[0]["key"], "my-type");
}

TEST_F(CommitTypeCommands, ToggleDeleteUpdateAndReset) {
  // The answer shows the flipped flag, but the file keeps custom records only. The toggle
  // therefore saves an empty list, and the next listing shows `feat` active again.
  EXPECT_EQ(
      commands.ok("toggle_commit_type", {{"key", "feat"}}),
      R"({"success":true,"message":"Commit type 'feat' toggled successfully","data":{"category":"Feature",)"
      R"("description":"Neue Funktionalität","emoji":"✨","is_active":false,"is_custom":false,"key":"feat","name":"Feature"}})");
  EXPECT_EQ(test::read_file(file()), "[]");
  EXPECT_EQ(commands.ok_json("get_all_commit_types")[0]["is_active"], true);
  EXPECT_EQ(commands.ok("toggle_commit_type", {{"key", "nope"}}),
            R"({"success":false,"message":"Commit type not found: nope","data":null})");
  EXPECT_EQ(commands.ok("delete_commit_type", {{"key", "feat"}}),
            R"({"success":false,"message":"Cannot delete default commit type: feat","data":null})");

  commands.ok("add_custom_commit_type", add_args("mine"));
  // An update takes the whole record, so the category is spelled as in the record (`Style`), not
  // in the lower case that the add command takes.
  Json updated = {{"key", "mine"},        {"name", "Renamed"},  {"emoji", "x"},     {"description", "d"},
                  {"category", "Style"}, {"is_custom", true}, {"is_active", true}};
  auto answer = commands.ok_json("update_commit_type", {{"updatedType", updated}});
  EXPECT_EQ(answer["message"], "Commit type updated successfully");
  EXPECT_EQ(answer["data"], updated);
  EXPECT_EQ(commands.ok_json("get_all_commit_types").back()["name"], "Renamed");
  // No field of the record has a silent default here: without `is_active` the argument cannot be
  // read, and the result is a command error instead of an envelope.
  updated.erase("is_active");
  EXPECT_EQ(commands.error("update_commit_type", {{"updatedType", updated}}),
            "invalid args `updatedType` for command `update_commit_type`: missing field `is_active`");

  EXPECT_EQ(commands.ok("delete_commit_type", {{"key", "mine"}}),
            R"({"success":true,"message":"Commit type 'mine' deleted successfully","data":null})");
  EXPECT_EQ(commands.ok("reset_commit_types_to_defaults"),
            R"({"success":true,"message":"Reset to default commit types successfully","data":null})");
  EXPECT_FALSE(fs::exists(file()));
  // With the file already gone, a second reset still succeeds.
  EXPECT_EQ(commands.ok("reset_commit_types_to_defaults"),
            R"({"success":true,"message":"Reset to default commit types successfully","data":null})");
}

TEST_F(CommitTypeCommands, CorruptFileIsLeftAlone) {
  const std::string corrupt = "[{\"key\": \"half";
  dir.write(".halvo-commit-types.json", corrupt);
  EXPECT_EQ(commands.ok_json("get_all_commit_types").size(), 14u);
  // On a readable file this delete would be refused because `feat` is built in. The parse error
  // shows that the file is read before the key is judged.
  auto answer = commands.ok_json("delete_commit_type", {{"key", "feat"}});
  EXPECT_EQ(answer["success"], false);
  EXPECT_TRUE(answer["message"].get<std::string>().starts_with("Parse error: ")) << answer;
  EXPECT_TRUE(answer["data"].is_null());
  EXPECT_EQ(commands.ok_json("add_custom_commit_type", add_args("new-one"))["success"], false);
  EXPECT_EQ(commands.ok_json("toggle_commit_type", {{"key", "feat"}})["success"], false);
  // Saving after a failed read would replace the user's damaged text with a new list, so the bytes
  // must be unchanged after all three attempts.
  EXPECT_EQ(test::read_file(file()), corrupt);
}

}  // namespace
}  // namespace halvo::commit
