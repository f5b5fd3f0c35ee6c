// The table dumps and the loader diagnostics.
#include "config/db_diagnostics.h"

#include <gtest/gtest.h>

#include "planning_fixture.h"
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

}  // namespace
}  // namespace halvo::config::testing
