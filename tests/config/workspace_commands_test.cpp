// The add and list commands of the workspace tree, and every planning command without a pool.
#include "config/workspace_commands.h"

#include <gtest/gtest.h>

#include "planning_fixture.h"

namespace halvo::config::testing {
namespace {

using WorkspaceCommands = PlanningDb;

// hours is the integer 3 in this document, while the stored row and the loaded configuration show
// 3.0.
const Json kSport = Json::parse(
    R"({"hours":3,"status":"Include","carryover":false,"count_hours":true,"count_plan":true,"color":"green"})");

// Names are compared exactly as given: case and surrounding blanks make a different name, and the
// empty string is accepted as one.
TEST_F(WorkspaceCommands, AddWorkspaceRefusesAnyRowOfThatName) {
  for (const char* name : {"Work", "work", " Work ", ""})
    ASSERT_EQ(commands_.ok("add_workspace_cmd", {{"name", name}}), "null") << name;
  EXPECT_EQ(commands_.error("add_workspace_cmd", {{"name", "Work"}}), "Workspace 'Work' existiert bereits");
  EXPECT_EQ(value_text("SELECT settings::text FROM workspace_items WHERE name = 'Work'"), "{}");

  // A soft-deleted row still holds its name for this command. Saving a whole configuration behaves
  // differently and revives such a row.
  sql("UPDATE workspace_items SET deleted_at = now() WHERE name = 'work'");
  EXPECT_EQ(commands_.error("add_workspace_cmd", {{"name", "work"}}), "Workspace 'work' existiert bereits");

  // The name of an aspect is free for a workspace.
  ASSERT_EQ(
      commands_.ok("add_aspect_cmd", {{"workspaceName", "Work"}, {"aspectName", "Sport"}, {"aspectConfig", kSport}}),
      "null");
  EXPECT_EQ(commands_.ok("add_workspace_cmd", {{"name", "Sport"}}), "null");
  // Four workspaces from the loop, the aspect Sport and the workspace Sport make six. The
  // soft-deleted 'work' is still a row and is counted.
  EXPECT_EQ(count("workspace_items"), 6);

  // Every distinct workspace name, soft-deleted ones included, in the database's order.
  EXPECT_EQ(commands_.ok("get_workspace_names_cmd"), R"([""," Work ","Sport","Work","work"])");
  EXPECT_EQ(commands_.error("add_workspace_cmd", {{"name", 5}}),
            "invalid args `name` for command `add_workspace_cmd`: invalid type: integer `5`, expected a string");
}

TEST_F(WorkspaceCommands, AddAspectNeedsTheWorkspaceAndANewName) {
  const Json args{{"workspaceName", "Privat"}, {"aspectName", "Sport"}, {"aspectConfig", kSport}};
  // The workspace is looked up first, and a missing one is an error rather than being created
  // along the way, so the table stays empty.
  EXPECT_EQ(commands_.error("add_aspect_cmd", args),
            "Find workspace error: no rows returned by a query that expected to return at least one row");
  EXPECT_EQ(count("workspace_items"), 0);

  ASSERT_EQ(commands_.ok("add_workspace_cmd", {{"name", "Privat"}}), "null");
  ASSERT_EQ(commands_.ok("add_workspace_cmd", {{"name", "Work"}}), "null");
  ASSERT_EQ(commands_.ok("add_aspect_cmd", args), "null");
  // jsonb orders keys by length and then by bytes, so color and hours come before status, and
  // count_plan before count_hours, whatever order the document used.
  EXPECT_EQ(value_text("SELECT settings::text FROM workspace_items WHERE kind = 'aspect'"),
            R"({"color": "green", "hours": 3.0, "status": "Include", "carryover": false, "count_plan": true, "count_hours": true})");

  // Only hours changes, from 3 to 99, so the refusal depends on the aspect's name within its
  // workspace and not on equal contents.
  Json changed = args;
  changed["aspectConfig"]["hours"] = 99;
  EXPECT_EQ(commands_.error("add_aspect_cmd", changed), "Aspect 'Sport' existiert bereits im Workspace 'Privat'");
  changed["workspaceName"] = "Work";
  EXPECT_EQ(commands_.ok("add_aspect_cmd", changed), "null") << "another workspace's aspect does not count";
  EXPECT_EQ(count("workspace_items", "kind = 'aspect'"), 2);

  // Privat already has an aspect Sport, yet the answer names the missing field: the arguments are
  // decoded before the name is checked.
  Json bad = args;
  bad["aspectConfig"].erase("color");
  EXPECT_EQ(commands_.error("add_aspect_cmd", bad),
            "invalid args `aspectConfig` for command `add_aspect_cmd`: missing field `color`");

  // Privat still shows 3.0, so the refused call did not overwrite it, while the accepted copy
  // under Work carries 99.0.
  auto config = Json::parse(commands_.ok("get_json_config_cmd"));
  EXPECT_EQ(config["Privat"]["Sport"]["hours"], 3.0);
  EXPECT_EQ(config["Work"]["Sport"]["hours"], 99.0);
}

using PlanningWithoutPool = PlanningCommands;

// The arguments in this table are well formed, because a malformed one can be reported before the
// pool is looked at, as the Parse error check below shows.
TEST_F(PlanningWithoutPool, EveryCommandAnswersThePoolText) {
  const Json config = Json::parse(R"({"settings":{},"Work":{}})");
  const struct {
    const char* name;
    Json args;
  } errors[] = {
      {"add_workspace_cmd", {{"name", "Work"}}},
      {"add_aspect_cmd", {{"workspaceName", "Work"}, {"aspectName", "Dev"}, {"aspectConfig", kSport}}},
      {"get_workspace_names_cmd", Json::object()},
      {"load_workspace_config", Json::object()},
      {"get_json_config_cmd", Json::object()},
      {"save_workspace_config", {{"config", config}}},
      {"save_json_config_cmd", {{"config", config}}},
      {"debug_settings_table", Json::object()},
      {"debug_workspaces_table", Json::object()},
  };
  for (const auto& c : errors) EXPECT_EQ(commands_.error(c.name, c.args), kNoPool) << c.name;

  // The document is read before the pool is asked for.
  EXPECT_TRUE(commands_.error("save_workspace_config", {{"config", 1}}).starts_with("Parse error: "));
  // The two diagnostics differ: this one fails and puts its own prefix before the pool text, while
  // debug_database_content succeeds and carries the same text once for the settings and once for
  // the workspaces.
  EXPECT_EQ(commands_.error("debug_workspace_loading"), "Workspace Loading Error: " + kNoPool);
  EXPECT_EQ(commands_.ok("debug_database_content"),
            Json({{"settings_error", kNoPool}, {"workspaces_error", kNoPool}}).dump());
}

}  // namespace
}  // namespace halvo::config::testing
