// The workspace tree in workspace_items and the whole planning configuration: loading rules,
// the save that updates in place, revives soft-deleted rows and runs in one transaction.
#include "config/workspace_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/planning_config.h"
#include "planning_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::config::testing {
namespace {

using WorkspaceTreeDb = PlanningDb;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The same aspect as kDevAspect in document form. Tests store one and compare with the other, so
// the two must be changed together. It contains no single quote, which lets it be spliced into an
// SQL literal below.
const char* kDev = R"({"hours":40,"status":"Include","carryover":true,"count_hours":true,"count_plan":false,"color":"#ff0000"})";

// The fields go by position: hours, status, carryover, count_hours, count_plan, color.
const AspectConfig kDevAspect{40.0, "Include", true, true, false, "#ff0000"};

TEST_F(WorkspaceTreeDb, SaveThenLoadGivesBothDocumentForms) {
  // Privat has no aspects, so the round trip also covers a workspace that exists only as its own
  // row.
  const Json config = Json::parse(std::string(R"({"settings":{"daily_capacity_weekday":6},"Work":{"Dev":)") + kDev +
                                  R"(},"Privat":{}})");
  ASSERT_EQ(commands_.ok("save_workspace_config", {{"config", config}}), "null");

  // Settings absent from the document read as 0 and are stored so, floats in float form.
  EXPECT_EQ(value_text("SELECT string_agg(key || '=' || value::text, ',' ORDER BY key) FROM timehalvo_settings"),
            "chunk_size=0.0,daily_capacity_weekday=6.0,daily_capacity_weekend=0.0,max_chunk_per_task=0,"
            "minimum_chunk_hours=0.0");
  // This form puts settings first with the fields in struct order, then the workspaces by name.
  EXPECT_EQ(commands_.ok("load_workspace_config"),
            R"({"settings":{"daily_capacity_weekday":6.0,"daily_capacity_weekend":0.0,"minimum_chunk_hours":0.0,)"
            R"("chunk_size":0.0,"max_chunk_per_task":0},"Privat":{},"Work":{"Dev":{"hours":40.0,"status":"Include",)"
            R"("carryover":true,"count_hours":true,"count_plan":false,"color":"#ff0000"}}})");
  // This form sorts the keys at each level by bytes. Capitals come before small letters, so
  // settings lands after Work, and carryover leads the aspect instead of hours.
  EXPECT_EQ(commands_.ok("get_json_config_cmd"),
            R"({"Privat":{},"Work":{"Dev":{"carryover":true,"color":"#ff0000","count_hours":true,"count_plan":false,)"
            R"("hours":40.0,"status":"Include"}},"settings":{"chunk_size":0.0,"daily_capacity_weekday":6.0,)"
            R"("daily_capacity_weekend":0.0,"max_chunk_per_task":0,"minimum_chunk_hours":0.0}})");

  // A second save updates the aspect in place, adds the new one and keeps what the map leaves out.
  const Json second = Json::parse(R"({"Settings":{},"Work":{"Dev":[12.5,"Exclude",false,false,false,""],)"
                                  R"("Ops":{"hours":2,"status":"Include","carryover":false,"count_hours":true,)"
                                  R"("count_plan":true,"color":"blue"}}})");
  // The document may also spell the key Settings, and an aspect may be an array in field order:
  // 12.5 is hours and the empty string is color.
  ASSERT_EQ(commands_.ok("save_json_config_cmd", {{"config", second}}), "null");
  // Work, Privat, Dev and Ops. Privat is missing from the second document but keeps its row,
  // because a save does not delete what is left out.
  EXPECT_EQ(count("workspace_items"), 4);
  // Work is named in the second document as well, yet its existing row is left untouched.
  EXPECT_EQ(count("workspace_items", "updated_at > created_at"), 1) << "only Dev was updated";
  auto loaded = load_app_config(cell_);
  ASSERT_THAT(loaded, IsOk());
  EXPECT_EQ(loaded->workspaces.at("Work").at("Dev"), (AspectConfig{12.5, "Exclude", false, false, false, ""}));
  EXPECT_EQ(loaded->workspaces.at("Work").at("Ops").color, "blue");
  EXPECT_TRUE(loaded->workspaces.at("Privat").empty());
}

// Missing settings have two meanings: empty tables load as the defaults such as 5.0 and 3, while a
// document whose settings object lacks a field reads that field as 0.
TEST_F(WorkspaceTreeDb, EmptyTablesAndUnreadableInput) {
  EXPECT_EQ(commands_.ok("load_workspace_config"),
            R"({"settings":{"daily_capacity_weekday":5.0,"daily_capacity_weekend":8.0,"minimum_chunk_hours":0.5,)"
            R"("chunk_size":1.0,"max_chunk_per_task":3}})");
  EXPECT_EQ(commands_.ok("get_workspace_names_cmd"), "[]");

  EXPECT_EQ(commands_.error("save_workspace_config", {{"config", "Work"}}),
            R"(Parse error: invalid type: string "Work", expected struct WorkspaceConfig)");
  EXPECT_EQ(commands_.error("save_workspace_config", {{"config", Json::parse(R"({"Work":{}})")}}),
            "Parse error: missing field `settings`");
  // hours is present, so the error names the next field in order, although color and the others
  // are missing too.
  EXPECT_EQ(
      commands_
          .invoke("save_json_config_cmd", {{"config", Json::parse(R"({"settings":{},"Work":{"Dev":{"hours":1}}})")}})
          .error().text(),
      "Parse error: missing field `status`");
  // Leaving the argument out altogether is an argument error, unlike a config that is present but
  // has the wrong shape, which gives a Parse error.
  EXPECT_EQ(commands_.error("save_workspace_config"),
            "invalid args `config` for command `save_workspace_config`: "
            "command save_workspace_config missing required key config");
  // Counts cannot be negative, so a sum of 0 means that none of the refused saves wrote to either
  // table.
  EXPECT_EQ(count("workspace_items") + count("timehalvo_settings"), 0);
}

TEST_F(WorkspaceTreeDb, LoaderSkipsAspectsWithoutALiveWorkspace) {
  // The ids are fixed so that the aspects below can name their parents, including a deleted
  // workspace and another aspect.
  sql("INSERT INTO workspace_items (id, kind, name) VALUES "
      "('00000000-0000-4000-8000-000000000001', 'workspace', 'Live'),"
      "('00000000-0000-4000-8000-000000000002', 'workspace', 'Gone')");
  sql("UPDATE workspace_items SET deleted_at = now() WHERE name = 'Gone'");
  // An aspect under a soft-deleted workspace, one pointing at an aspect row, and a soft-deleted
  // aspect: all left out, their unreadable settings never examined.
  sql("INSERT INTO workspace_items (id, kind, parent_id, name, settings) VALUES "
      "('00000000-0000-4000-8000-000000000003', 'aspect', '00000000-0000-4000-8000-000000000002', 'A', '{\"x\":1}'),"
      "('00000000-0000-4000-8000-000000000004', 'aspect', '00000000-0000-4000-8000-000000000003', 'B', '5')");
  // Dev is the one live aspect under a live workspace. Old shares that parent but is deleted, and
  // its settings, an empty array, could not be read as an aspect.
  sql(std::string("INSERT INTO workspace_items (kind, parent_id, name, settings, deleted_at) VALUES "
                  "('aspect', '00000000-0000-4000-8000-000000000001', 'Old', '[]', now()),"
                  "('aspect', '00000000-0000-4000-8000-000000000001', 'Dev', '") +
      kDev + "', NULL)");
  auto tree = load_workspace_items(cell_);
  ASSERT_THAT(tree, IsOk());
  // Live appears with Dev alone. Gone is left out completely instead of showing up as an empty
  // workspace.
  EXPECT_EQ(*tree, (WorkspaceTree{{"Live", {{"Dev", kDevAspect}}}}));
  EXPECT_EQ(commands_.ok("debug_workspace_loading"), R"("Workspaces geladen: 1 Workspaces")");

  // The same unreadable settings under the live workspace fail the whole load.
  sql("UPDATE workspace_items SET parent_id = '00000000-0000-4000-8000-000000000001' WHERE name = 'A'");
  // The settings of A are {"x":1}, so hours is the first field found missing. B still hangs under
  // A, which is no workspace, and stays out of the load.
  const std::string broken = "Parse aspect config error: missing field `hours`";
  // One unreadable aspect fails the load instead of being skipped, unlike the capacity settings,
  // where an unusable value falls back to its default.
  EXPECT_EQ(load_workspace_items(cell_).error().text(), broken);
  EXPECT_EQ(commands_.error("get_json_config_cmd"), broken);
  EXPECT_EQ(commands_.error("debug_workspace_loading"), "Workspace Loading Error: " + broken);
}

// The save has to be all or nothing across both tables: the failure comes at the last aspect,
// after the other writes, and each of them must be undone.
TEST_F(WorkspaceTreeDb, FailingAspectInsertLeavesBothTablesAsTheyWere) {
  const Json before = Json::parse(std::string(R"({"settings":{"chunk_size":2},"Work":{"Dev":)") + kDev + "}}");
  ASSERT_EQ(commands_.ok("save_workspace_config", {{"config", before}}), "null");
  // Taken before the failing save. In key order the values are 2.0, 0.0, 0.0, 0 and 0.0, so a
  // chunk_size of 9 that slipped through would show.
  const std::string settings_before = value_text("SELECT string_agg(value::text, ',' ORDER BY key) FROM timehalvo_settings");

  // The WHEN condition limits the trigger to rows named Boom, so the other inserts of the save go
  // through and there is real work to roll back.
  sql("CREATE FUNCTION refuse_boom() RETURNS trigger LANGUAGE plpgsql AS "
      "$$ BEGIN RAISE EXCEPTION 'aspect Boom refused'; END $$;"
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON workspace_items FOR EACH ROW WHEN (NEW.name = 'Boom') "
      "EXECUTE FUNCTION refuse_boom()");
  // Removes the trigger and its function when the scope ends, also after a failing ASSERT. The
  // trigger goes first because PostgreSQL refuses to drop a function that a trigger still depends
  // on.
  struct Drop {
    std::string url;
    ~Drop() {
      halvo::test::exec_sql(url, "DROP TRIGGER IF EXISTS refuse_boom ON workspace_items; DROP FUNCTION IF EXISTS refuse_boom()");
    }
  } drop{url_};

  // Work/Dev is updated, Work/New and the workspace Zed inserted before Zed/Boom fails.
  const Json after = Json::parse(std::string(R"({"settings":{"chunk_size":9},"Work":{"Dev":)") + kDev + R"(,"New":)" +
                                 kDev + R"(},"Zed":{"Boom":)" + kDev + "}}");
  auto failed = commands_.invoke("save_workspace_config", {{"config", after}});
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed, HasError(StartsWith("Insert aspect error: ")));
  EXPECT_THAT(failed, HasError(HasSubstr("aspect Boom refused")));
  // Only Work and Dev from the first save remain. New and Zed were inserted before the failure and
  // are gone again.
  EXPECT_EQ(count("workspace_items"), 2);
  // The update of Dev was rolled back too, or its updated_at would now be later than created_at.
  EXPECT_EQ(count("workspace_items", "updated_at > created_at"), 0);
  EXPECT_EQ(value_text("SELECT string_agg(value::text, ',' ORDER BY key) FROM timehalvo_settings"), settings_before);
  // Every open connection is idle again, so the error path gives its connection back to the pool.
  // One lost on each failed save would in time use the pool up.
  EXPECT_EQ(shared_pool()->idle_connections(), shared_pool()->open_connections()) << "the connection came back";
}

// Both levels start out deleted, so the save must revive the workspace as well as the aspect.
// Reviving Dev alone would leave it under a dead parent, where the loader skips it.
TEST_F(WorkspaceTreeDb, SavingIntoSoftDeletedRowsRevivesThem) {
  sql("INSERT INTO workspace_items (id, kind, name, deleted_at) VALUES "
      "('00000000-0000-4000-8000-000000000001', 'workspace', 'Work', now())");
  // The old settings {} lack the fields of an aspect, so the final load succeeds only if the save
  // also replaced them.
  sql("INSERT INTO workspace_items (kind, parent_id, name, settings, deleted_at) VALUES "
      "('aspect', '00000000-0000-4000-8000-000000000001', 'Dev', '{}', now())");
  EXPECT_TRUE(load_workspace_items(cell_)->empty());

  auto saved = save_app_config_record(WorkspaceConfig{Settings{}, {{"Work", {{"Dev", kDevAspect}}}}}, cell_);
  ASSERT_THAT(saved, IsOk());
  // Inserting fresh rows instead would give up to four. Two rows with no deletion mark mean both
  // old ones are back in use.
  EXPECT_EQ(count("workspace_items"), 2) << "the old rows were reused";
  EXPECT_EQ(count("workspace_items", "deleted_at IS NOT NULL"), 0);
  EXPECT_EQ(load_workspace_items(cell_).value(), (WorkspaceTree{{"Work", {{"Dev", kDevAspect}}}}));
}

// Both spellings are refused on two paths: the save of a ready-made record, which skips the
// reading of a document, and the add command.
TEST_F(WorkspaceTreeDb, ReservedWorkspaceNamesAreRefused) {
  for (const char* name : {"settings", "Settings"}) {
    const std::string refused =
        std::string("Workspace '") + name + "' ist nicht erlaubt: der Name ist für die Einstellungen reserviert";
    // The valid workspace Work travels in the same record, and the zero count at the end shows
    // that it is not stored either: one reserved name refuses the whole save.
    EXPECT_EQ(save_app_config_record(WorkspaceConfig{Settings{}, {{"Work", {}}, {name, {}}}}, cell_).error().text(), refused);
    EXPECT_EQ(commands_.error("add_workspace_cmd", {{"name", name}}), refused);
  }
  // In the document both keys name the settings, so no workspace can bear them.
  EXPECT_EQ(commands_.error("save_workspace_config", {{"config", Json::parse(R"({"settings":{},"Settings":{}})")}}),
            "Parse error: duplicate field `settings`");
  EXPECT_EQ(count("workspace_items") + count("timehalvo_settings"), 0);
}

// Entries without a usable name are dropped silently: a number as name, an object without the key,
// and a bare string that merely reads "name". The others keep their order, and extra keys such as
// id do no harm.
TEST(WorkspaceNames, CollectNameFieldsKeepsOnlyStringNames) {
  EXPECT_EQ(collect_name_fields({Json{{"name", "A"}}, Json{{"name", 3}}, Json::object(), Json("name"),
                                 Json{{"id", 1}, {"name", "B"}}}),
            (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace halvo::config::testing
