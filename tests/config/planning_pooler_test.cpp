// The planning commands through a connection pooler and on a database whose
// own time zone and date style differ from UTC and ISO: every answer is the
// one a direct connection to a database with the server's defaults gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/register.h"
#include "shared/db/pg_pool.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/pg.h"
#include "testkit/pooler_routes.h"
#include "testkit/result_matchers.h"
#include "testkit/test_pool.h"

namespace halvo::config {
namespace {

using halvo::test::CommandHarness;

// The command's answer, or its error, as one text.
std::string answer(CommandHarness& commands, std::string_view name, json::Value args = json::Value::object()) {
  auto r = commands.invoke(name, std::move(args));
  return r ? *r : "error: " + r.error().text();
}

TEST(PlanningCommandsThroughAPooler, AnswerAsOnADirectConnection) {
  HALVO_REQUIRE_PG();
  HALVO_REQUIRE_PGBOUNCER();
  const halvo::test::PoolerRoutes routes;
  using Step = std::function<std::string(CommandHarness&)>;
  // Reading what the table holds first, then writing and reading back.
  const std::vector<std::pair<std::string, Step>> steps{
      {"debug_settings_table", [](CommandHarness& c) { return answer(c, "debug_settings_table"); }},
      {"debug_workspaces_table", [](CommandHarness& c) { return answer(c, "debug_workspaces_table"); }},
      {"debug_database_content", [](CommandHarness& c) { return answer(c, "debug_database_content"); }},
      {"add_workspace_cmd", [](CommandHarness& c) { return answer(c, "add_workspace_cmd", {{"name", "Sport"}}); }},
      {"add_workspace_cmd again",
       [](CommandHarness& c) { return answer(c, "add_workspace_cmd", {{"name", "Sport"}}); }},
      {"get_workspace_names_cmd", [](CommandHarness& c) { return answer(c, "get_workspace_names_cmd"); }},
      {"debug_workspace_loading", [](CommandHarness& c) { return answer(c, "debug_workspace_loading"); }},
      {"load_workspace_config", [](CommandHarness& c) { return answer(c, "load_workspace_config"); }},
  };

  halvo::test::SameAnswers expected;  // the direct route's to the database with the defaults
  for (const auto& target : routes.targets()) {
    SCOPED_TRACE(target.name);
    halvo::test::truncate_tables(target.direct_url, {"timehalvo_settings", "workspace_items"});
    halvo::test::exec_sql(
        target.direct_url,
        "INSERT INTO timehalvo_settings (id, category, key, value, created_at, updated_at) VALUES "
        "('d0000000-0000-4000-8000-00000000000d', 'chunks', 'chunk_size', '2', '2024-03-01 08:15:00+00', "
        "'2024-03-01 23:30:00.5-02');"
        "INSERT INTO workspace_items (id, kind, name, created_at, updated_at) VALUES "
        "('a0000000-0000-4000-8000-00000000000a', 'workspace', 'Work', '2024-01-15 20:00:00+00', "
        "'2024-01-15 20:00:00+00')");
    db::PoolCell cell;
    if (!halvo::test::install_pool_on(cell, target.url)) continue;  // the other routes still run
    CommandHarness commands{[&](shell::Dispatcher& d) { register_settings_commands(d, halvo::test::db_outside(halvo::test::outside(), cell)); }};
    for (const auto& [name, step] : steps) expected.check(name, step(commands));
  }
  EXPECT_EQ(expected["debug_settings_table"],
            R"({"row_count":1,"rows":[{"category":"chunks","created_at":"2024-03-01T08:15:00+00:00",)"
            R"("deleted_at":null,"id":"d0000000-0000-4000-8000-00000000000d","key":"chunk_size",)"
            R"("updated_at":"2024-03-02T01:30:00.500+00:00","value":2}],"table_exists":true})");
  EXPECT_THAT(expected["debug_workspaces_table"], ::testing::HasSubstr(R"("created_at":"2024-01-15T20:00:00+00:00")"));
  EXPECT_EQ(expected["add_workspace_cmd"], "null");
  EXPECT_EQ(expected["add_workspace_cmd again"], "error: Workspace 'Sport' existiert bereits");
  EXPECT_EQ(expected["get_workspace_names_cmd"], R"(["Sport","Work"])");
  EXPECT_EQ(expected["debug_workspace_loading"], R"("Workspaces geladen: 2 Workspaces")");
}

}  // namespace
}  // namespace halvo::config
