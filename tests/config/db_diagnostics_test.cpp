// The table dumps and the loader diagnostics.
#include "config/db_diagnostics.h"

#include <gtest/gtest.h>

#include <vector>

#include "planning_fixture.h"
#include "testkit/db_outside.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"

namespace halvo::config::testing {
namespace {

using DbDiagnostics = PlanningDb;

TEST_F(DbDiagnostics, EmptyTablesDumpAsEmpty) {
  EXPECT_EQ(commands_.ok("debug_settings_table"), R"({"row_count":0,"rows":[],"table_exists":true})");
  EXPECT_EQ(commands_.ok("debug_workspaces_table"), R"({"row_count":0,"rows":[],"table_exists":true})");
  EXPECT_EQ(commands_.ok("debug_workspace_loading"), R"("Workspaces geladen: 0 Workspaces")");
}

TEST_F(DbDiagnostics, WorkspaceDumpShowsEveryRowInTextOrderOfKind) {
  sql("INSERT INTO workspace_items (id, kind, name, created_at, updated_at, deleted_at) VALUES "
      "('A0000000-0000-4000-8000-00000000000A', 'workspace', 'Work', '2024-03-01 08:15:00.25+00', "
      "'2024-03-01 08:15:00+00', NULL),"
      "('b0000000-0000-4000-8000-00000000000b', 'workspace', 'Alt', '2024-03-01 08:15:00.123456+00', "
      "'2024-03-01 10:15:00.000000001+02', '2024-03-02 00:00:00+00')");
  sql("INSERT INTO workspace_items (id, kind, parent_id, name, settings, created_at, updated_at) VALUES "
      "('c0000000-0000-4000-8000-00000000000c', 'aspect', 'B0000000-0000-4000-8000-00000000000B', 'Zed', "
      "'{\"z\": 1, \"a\": [1.50, {\"y\": null, \"b\": true}]}', '2024-01-01 00:00:00+00', '2024-01-01 00:00:00+00')");
  auto dump = commands_.invoke("debug_workspaces_table");
  ASSERT_THAT(dump, IsOk());
  EXPECT_EQ(
      *dump,
      R"({"row_count":3,"rows":[)"
      R"({"created_at":"2024-01-01T00:00:00+00:00","deleted_at":null,"id":"c0000000-0000-4000-8000-00000000000c",)"
      R"("kind":"aspect","name":"Zed","parent_id":"b0000000-0000-4000-8000-00000000000b",)"
      R"("settings":{"a":[1.5,{"b":true,"y":null}],"z":1},"updated_at":"2024-01-01T00:00:00+00:00"},)"
      R"({"created_at":"2024-03-01T08:15:00.123456+00:00","deleted_at":"2024-03-02T00:00:00+00:00",)"
      R"("id":"b0000000-0000-4000-8000-00000000000b","kind":"workspace","name":"Alt","parent_id":null,)"
      R"("settings":{},"updated_at":"2024-03-01T08:15:00+00:00"},)"
      R"({"created_at":"2024-03-01T08:15:00.250+00:00","deleted_at":null,"id":"a0000000-0000-4000-8000-00000000000a",)"
      R"("kind":"workspace","name":"Work","parent_id":null,"settings":{},"updated_at":"2024-03-01T08:15:00+00:00"}],)"
      R"("table_exists":true})");
  // The loaders leave the soft-deleted workspace out, and with it the aspect they cannot read.
  EXPECT_EQ(commands_.ok("debug_workspace_loading"), R"("Workspaces geladen: 1 Workspaces")");
}

// Times of the years 0000 to 9999 are dumped as the table holds them; a later year is reported.
TEST_F(DbDiagnostics, FarTimesAreDumped) {
  sql("INSERT INTO timehalvo_settings (id, category, key, value, created_at, updated_at, deleted_at) VALUES "
      "('f0000000-0000-4000-8000-00000000000f', 'chunks', 'chunk_size', '2', '0001-01-01 00:00:00+00', "
      "'1600-02-29 12:00:00.5+01', '9999-12-31 00:00:00+00')");
  EXPECT_EQ(commands_.ok("debug_settings_table"),
            R"({"row_count":1,"rows":[)"
            R"({"category":"chunks","created_at":"0001-01-01T00:00:00+00:00","deleted_at":"9999-12-31T00:00:00+00:00",)"
            R"("id":"f0000000-0000-4000-8000-00000000000f","key":"chunk_size",)"
            R"("updated_at":"1600-02-29T11:00:00.500+00:00","value":2}],"table_exists":true})");
  sql("UPDATE timehalvo_settings SET deleted_at = '10000-01-01 00:00:00+00'");
  EXPECT_EQ(commands_.error("debug_settings_table"),
            "Query error: error occurred while decoding column \"deleted_at\": input is out of range");
}

TEST_F(DbDiagnostics, SettingsDumpAndLoaderView) {
  sql("INSERT INTO timehalvo_settings (id, category, key, value, created_at, updated_at, deleted_at) VALUES "
      "('d0000000-0000-4000-8000-00000000000d', 'chunks', 'chunk_size', '2', '2024-03-01 08:15:00+00', "
      "'2024-03-01 08:15:00+00', NULL),"
      "('e0000000-0000-4000-8000-00000000000e', 'capacity', 'daily_capacity_weekday', '7', "
      "'2024-03-01 08:15:00+00', '2024-03-01 08:15:00+00', '2024-03-05 08:15:00+00')");
  EXPECT_EQ(
      commands_.ok("debug_settings_table"),
      R"({"row_count":2,"rows":[)"
      R"({"category":"capacity","created_at":"2024-03-01T08:15:00+00:00","deleted_at":"2024-03-05T08:15:00+00:00",)"
      R"("id":"e0000000-0000-4000-8000-00000000000e","key":"daily_capacity_weekday",)"
      R"("updated_at":"2024-03-01T08:15:00+00:00","value":7},)"
      R"({"category":"chunks","created_at":"2024-03-01T08:15:00+00:00","deleted_at":null,)"
      R"("id":"d0000000-0000-4000-8000-00000000000d","key":"chunk_size",)"
      R"("updated_at":"2024-03-01T08:15:00+00:00","value":2}],"table_exists":true})");

  // The loader ignores the soft-deleted row; settings keys come out in byte order.
  sql("INSERT INTO workspace_items (kind, name) VALUES ('workspace', 'Work')");
  EXPECT_EQ(commands_.ok("debug_database_content"),
            R"({"settings":{"chunk_size":2.0,"daily_capacity_weekday":5.0,"daily_capacity_weekend":8.0,)"
            R"("max_chunk_per_task":3,"minimum_chunk_hours":0.5},"workspaces":{"Work":{}}})");

  // A failing workspace loader does not hide the settings.
  sql("INSERT INTO workspace_items (kind, parent_id, name, settings) "
      "SELECT 'aspect', id, 'Dev', '[1]' FROM workspace_items WHERE name = 'Work'");
  auto content = Json::parse(commands_.ok("debug_database_content"));
  EXPECT_EQ(content["settings"]["chunk_size"], 2.0);
  EXPECT_EQ(content["workspaces_error"],
            "Parse aspect config error: invalid length 1, expected struct AspectConfig with 6 elements");
}

// Each diagnostic over a relay that counts round trips, on a database of the test's own:
// every read of one call goes out at once, whatever comes back, and the answer is that of
// the reads looked at one after another (the first failing one's text).
TEST(DiagnosticsRoundTrips, EveryReadOfACallGoesOutAtOnce) {
  HALVO_REQUIRE_PG();
  halvo::test::ScratchDatabase scratch;
  halvo::test::exec_sql(
      scratch.url(),
      "INSERT INTO timehalvo_settings (id, category, key, value, created_at, updated_at) VALUES "
      "('d0000000-0000-4000-8000-00000000000d', 'chunks', 'chunk_size', '2', '2024-03-01 08:15:00+00', "
      "'2024-03-01 08:15:00+00');"
      "INSERT INTO workspace_items (id, kind, name, created_at, updated_at) VALUES "
      "('a0000000-0000-4000-8000-00000000000a', 'workspace', 'Work', '2024-03-01 08:15:00+00', "
      "'2024-03-01 08:15:00+00')");
  halvo::test::RelayedPg relayed(scratch.url());
  const std::string settings_dump =
      R"({"row_count":1,"rows":[{"category":"chunks","created_at":"2024-03-01T08:15:00+00:00","deleted_at":null,)"
      R"("id":"d0000000-0000-4000-8000-00000000000d","key":"chunk_size","updated_at":"2024-03-01T08:15:00+00:00",)"
      R"("value":2}],"table_exists":true})";
  const std::string workspaces_dump =
      R"({"row_count":1,"rows":[{"created_at":"2024-03-01T08:15:00+00:00","deleted_at":null,)"
      R"("id":"a0000000-0000-4000-8000-00000000000a","kind":"workspace","name":"Work","parent_id":null,)"
      R"("settings":{},"updated_at":"2024-03-01T08:15:00+00:00"}],"table_exists":true})";
  const std::string missing = R"({"error":"Table does not exist","table_exists":false})";
  const std::string no_settings = "error returned from database: relation \"timehalvo_settings\" does not exist";
  const std::string no_items = "error returned from database: relation \"workspace_items\" does not exist";
  struct Stage {
    std::string name;
    std::string sql;  // run first, on the database itself; the stage's sessions are new
    std::vector<std::pair<std::string, std::string>> answers;  // command, answer ("error: " + text)
  };
  const std::vector<Stage> stages{
      {"both tables in place",
       "",
       {{"debug_settings_table", settings_dump},
        {"debug_workspaces_table", workspaces_dump},
        {"debug_database_content",
         R"({"settings":{"chunk_size":2.0,"daily_capacity_weekday":5.0,"daily_capacity_weekend":8.0,)"
         R"("max_chunk_per_task":3,"minimum_chunk_hours":0.5},"workspaces":{"Work":{}}})"},
        {"debug_workspace_loading", R"("Workspaces geladen: 1 Workspaces")"}}},
      // Outside the schema public the check finds no table; the count and the rows, sent with
      // it, fail unseen.
      {"both tables in another schema",
       "CREATE SCHEMA moved; ALTER TABLE timehalvo_settings SET SCHEMA moved; "
       "ALTER TABLE workspace_items SET SCHEMA moved",
       {{"debug_settings_table", missing},
        {"debug_workspaces_table", missing},
        {"debug_database_content",
         json::write(Json{{"settings_error", "Query error: " + no_settings}, {"workspaces_error", "Query error: " + no_items}})}}},
      // In public but not on the sessions' search path: the count fails, and so do the rows
      // behind it; the count's error is the answer.
      {"the tables off the search path",
       "ALTER TABLE moved.timehalvo_settings SET SCHEMA public; ALTER TABLE moved.workspace_items SET SCHEMA public; "
       "ALTER DATABASE " + scratch.name() + " SET search_path = moved",
       {{"debug_settings_table", "error: Count error: " + no_settings},
        {"debug_workspaces_table", "error: Count error: " + no_items}}},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage.name);
    if (!stage.sql.empty()) halvo::test::exec_sql(scratch.url(), stage.sql);
    auto pool = db::Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());
    db::PoolCell cell;
    ASSERT_THAT(cell.install(*pool), IsOk());
    halvo::test::CommandHarness commands{[&](shell::Dispatcher& d) { register_settings_commands(d, halvo::test::db_outside(halvo::test::outside(), cell)); }};
    for (const auto& [command, expected] : stage.answers) {
      SCOPED_TRACE(command);
      relayed.relay().reset_counts();
      auto answer = commands.invoke(command);
      EXPECT_EQ(answer ? *answer : "error: " + answer.error().text(), expected);
      EXPECT_EQ(relayed.relay().counts().round_trips, 1u);
    }
  }
}

}  // namespace
}  // namespace halvo::config::testing
