// The planning configuration's load and save, and the aspect command, over a
// relay that counts round trips, directly and through PgBouncer: the reads go
// out together, the save takes two round trips (BEGIN with the settings and
// every lookup, then the aspects' writes with COMMIT), and the answers and
// stored rows are those of the statements run one after another: new, updated
// and revived rows, and after a refused one nothing changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/planning_config.h"
#include "config/register.h"
#include "shared/db/pg_pool.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/pg.h"
#include "testkit/pooler_routes.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"

namespace halvo::config::round_trips {
namespace {

using halvo::test::CommandHarness;
using Json = json::Value;

// Turns success and failure into one string, so a test can compare a refused command and an
// answered one in the same way.
std::string answer(CommandHarness& commands, std::string_view name, Json args = Json::object()) {
  auto r = commands.invoke(name, std::move(args));
  return r ? *r : "error: " + r.error().text();
}

// A live workspace with one aspect, one soft-deleted workspace, one setting.
void seed(const std::string& url) {
  // Both tables are emptied first, so every call leaves the same starting rows whatever an earlier
  // case wrote.
  halvo::test::truncate_tables(url, {"timehalvo_settings", "workspace_items"});
  // Work gets a fixed id because the aspect row names it as its parent. Deep's settings differ
  // from kAspect in all but count_plan, so an overwritten Deep can be told from an untouched one.
  halvo::test::exec_sql(url,
                        "INSERT INTO timehalvo_settings (category, key, value) VALUES ('chunks', 'chunk_size', '2');"
                        "INSERT INTO workspace_items (id, kind, name) VALUES "
                        "('a0000000-0000-4000-8000-00000000000a', 'workspace', 'Work');"
                        "INSERT INTO workspace_items (kind, parent_id, name, settings) VALUES "
                        "('aspect', 'a0000000-0000-4000-8000-00000000000a', 'Deep', '{\"hours\": 1.0, \"status\": \"exclude\", "
                        "\"carryover\": false, \"count_hours\": false, \"count_plan\": false, \"color\": \"red\"}');"
                        "INSERT INTO workspace_items (kind, name, deleted_at) VALUES ('workspace', 'Old', now())");
}

// What the planning tables hold, without ids and times.
std::string stored(const std::string& url) {
  // Both queries sort by the composed text, not by insertion, so expected strings must list
  // settings by category and key, then aspects before workspaces. Soft-deleted settings are left
  // out, while soft-deleted items stay visible with the suffix " deleted".
  std::string out;
  for (const auto& row : halvo::test::query(url,
                                            "SELECT category || '/' || key || '=' || value::text FROM timehalvo_settings "
                                            "WHERE deleted_at IS NULL ORDER BY 1")
                             .rows)
    out += *row[0] + ";";
  // The left join keeps workspaces, which have no parent. The coalesce is needed because a null
  // parent name would make the whole concatenated text null.
  for (const auto& row :
       halvo::test::query(url,
                          "SELECT i.kind::text || ' ' || coalesce(p.name || '/', '') || i.name || ' ' || i.settings::text "
                          "|| CASE WHEN i.deleted_at IS NULL THEN '' ELSE ' deleted' END "
                          "FROM workspace_items i LEFT JOIN workspace_items p ON p.id = i.parent_id ORDER BY 1")
           .rows)
    out += *row[0] + ";";
  return out;
}

const Json kAspect = Json::parse(
    R"({"hours":3.0,"status":"Include","carryover":true,"count_hours":true,"count_plan":false,"color":"green"})");

// An aspect row as stored() shows it: the seeded one, and one saved with kAspect.
const std::string kSeededDeep =
    "aspect Work/Deep {\"color\": \"red\", \"hours\": 1.0, \"status\": \"exclude\", \"carryover\": false, "
    "\"count_plan\": false, \"count_hours\": false};";
// The keys stand in the order PostgreSQL's jsonb prints them, shorter names first and then
// alphabetically, which is why color precedes hours and count_plan precedes count_hours, unlike in
// kAspect. The caller passes the place as "Workspace/Aspect".
std::string saved_aspect(const std::string& where) {
  return "aspect " + where +
         " {\"color\": \"green\", \"hours\": 3.0, \"status\": \"Include\", \"carryover\": true, "
         "\"count_plan\": false, \"count_hours\": true};";
}

// Builds the command's config argument from workspace and aspect pairs, giving each aspect the
// kAspect settings. A workspace named twice collects both aspects in one object, and an empty list
// leaves just the settings entry.
Json config_with(const std::vector<std::pair<std::string, std::string>>& aspects) {
  Json workspaces = Json::object();
  for (const auto& [workspace, aspect] : aspects) workspaces[workspace][aspect] = kAspect;
  // The chunk_size of 1.5 differs from the seeded 2, so the stored value shows whether the save
  // took effect or was rolled back.
  workspaces["settings"] = {{"daily_capacity_weekday", 6.0}, {"daily_capacity_weekend", 2.5},
                            {"minimum_chunk_hours", 0.25}, {"chunk_size", 1.5}, {"max_chunk_per_task", 4}};
  return workspaces;
}

TEST(PlanningRoundTrips, SavesAnswerAndStoreInTwoRoundTrips) {
  HALVO_REQUIRE_PG();
  HALVO_REQUIRE_PGBOUNCER();
  const halvo::test::PoolerRoutes routes;
  struct Case {
    std::string name;
    Json config;
    std::uint64_t round_trips;  // a failed save rolls back in one more
    std::string saved;          // the answer, then what the tables hold
  };
  const std::string settings =
      "capacity/daily_capacity_weekday=6.0;capacity/daily_capacity_weekend=2.5;chunks/chunk_size=1.5;"
      "chunks/max_chunk_per_task=4;chunks/minimum_chunk_hours=0.25;";
  // Expected when a save leaves workspaces alone: Deep keeps its seeded settings and Old stays
  // deleted, so leaving a workspace out of the config does not remove it.
  const std::string as_seeded = kSeededDeep + "workspace Old {} deleted;workspace Work {};";
  // The first case expects Old without its deleted mark, because saving an aspect under it revives
  // the existing row. In the refused case Admin is valid, yet it must be absent afterwards and
  // chunk_size must be 2 again, which shows that settings and aspects share one transaction.
  const std::vector<Case> cases{
      {"new, existing and revived workspaces",
       config_with({{"Work", "Deep"}, {"Work", "Admin"}, {"Old", "Reading"}, {"Sport", "Run"}, {"Sport", "Swim"}}), 2,
       "ok\n" + settings + saved_aspect("Old/Reading") + saved_aspect("Sport/Run") + saved_aspect("Sport/Swim") +
           saved_aspect("Work/Admin") + saved_aspect("Work/Deep") +
           "workspace Old {};workspace Sport {};workspace Work {};"},
      {"settings only", config_with({}), 2, "ok\n" + settings + as_seeded},
      {"an aspect the database refuses", config_with({{"Work", "Admin"}, {"Sport", "refused"}, {"Sport", "Swim"}}), 3,
       "error: Insert aspect error: error returned from database: aspect refused\nchunks/chunk_size=2;" + as_seeded},
  };
  // Lives outside the target loop so that the answers of all routes meet in one place.
  halvo::test::SameAnswers expected;
  for (const auto& target : routes.targets()) {
    SCOPED_TRACE(target.name);
    // Makes the database itself refuse one aspect name, so the failure arrives during the writes
    // and not from a check beforehand. The OR REPLACE forms matter because a failed ASSERT leaves
    // the test before the drop below, and the next run then finds the trigger in place.
    halvo::test::exec_sql(target.direct_url, R"(
      CREATE OR REPLACE FUNCTION planning_test_refuse() RETURNS trigger AS $$
      BEGIN
        IF NEW.name = 'refused' THEN RAISE EXCEPTION 'aspect refused'; END IF;
        RETURN NEW;
      END $$ LANGUAGE plpgsql;
      CREATE OR REPLACE TRIGGER planning_test_refuse BEFORE INSERT ON workspace_items
        FOR EACH ROW EXECUTE FUNCTION planning_test_refuse();
    )");
    // Only the commands go through the relay; seeding and reading back use direct_url and so never
    // enter the counts. The relay is declared before the pool, and the cell before the commands
    // that refer to it, so each outlives its user.
    halvo::test::RelayedPg relayed(target.url);
    auto pool = db::Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());
    db::PoolCell cell;
    ASSERT_THAT(cell.install(*pool), IsOk());
    CommandHarness commands{[&](shell::Dispatcher& d) { register_settings_commands(d, halvo::test::db_outside(halvo::test::outside(), cell)); }};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      seed(target.direct_url);
      // Reset right before the command, so that connection setup and earlier commands are not
      // counted.
      relayed.relay().reset_counts();
      auto saved = commands.invoke("save_workspace_config", {{"config", c.config}});
      EXPECT_EQ(relayed.relay().counts().round_trips, c.round_trips);
      EXPECT_EQ((saved ? "ok" : "error: " + saved.error().text()) + "\n" + stored(target.direct_url), c.saved);

      // The load gets its own count and runs after the refused save too, where it must still
      // succeed in a single round trip.
      relayed.relay().reset_counts();
      const std::string loaded = answer(commands, "load_workspace_config");
      EXPECT_EQ(relayed.relay().counts().round_trips, 1u);
      expected.check(c.name + ": load", loaded);
    }
    // The trigger sits on a table other tests share, so it is removed once the cases for this
    // target are done.
    halvo::test::exec_sql(target.direct_url,
                          "DROP TRIGGER planning_test_refuse ON workspace_items; DROP FUNCTION planning_test_refuse()");
  }
  // Checks one literal value, since agreement between routes alone would not show that the saved
  // 1.5 is what gets loaded.
  EXPECT_THAT(expected["settings only: load"], ::testing::HasSubstr("\"chunk_size\":1.5"));
}

// Adding an aspect costs one round trip for the lookups and one for the write. A refusal is
// decided from the lookups, so it costs one in all.
TEST(PlanningRoundTrips, AnAspectIsAddedAfterOneRoundTripOfLookups) {
  HALVO_REQUIRE_PG();
  HALVO_REQUIRE_PGBOUNCER();
  const halvo::test::PoolerRoutes routes;
  const Json add{{"workspaceName", "Work"}, {"aspectName", "Admin"}, {"aspectConfig", kAspect}};
  Json unknown = add;
  unknown["workspaceName"] = "Nowhere";
  struct Step {
    std::string name;
    Json args;
    std::uint64_t round_trips;
  };
  // The order matters: "the same again" is refused only because the step before it added Admin.
  const std::vector<Step> steps{
      {"a new aspect", add, 2},
      {"the same again", add, 1},
      {"an existing one", Json{{"workspaceName", "Work"}, {"aspectName", "Deep"}, {"aspectConfig", kAspect}}, 1},
      {"an unknown workspace", unknown, 1},
  };
  halvo::test::SameAnswers expected;
  for (const auto& target : routes.targets()) {
    SCOPED_TRACE(target.name);
    // Seeded once per target and not per step, because the steps build on each other's rows.
    seed(target.direct_url);
    halvo::test::RelayedPg relayed(target.url);
    auto pool = db::Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());
    db::PoolCell cell;
    ASSERT_THAT(cell.install(*pool), IsOk());
    CommandHarness commands{[&](shell::Dispatcher& d) { register_settings_commands(d, halvo::test::db_outside(halvo::test::outside(), cell)); }};
    for (const auto& s : steps) {
      relayed.relay().reset_counts();
      expected.check(s.name, answer(commands, "add_aspect_cmd", s.args));
      EXPECT_EQ(relayed.relay().counts().round_trips, s.round_trips) << s.name;
    }
    // Compares the final rows across routes as well, so a refused step that still wrote something
    // on one of them would show.
    expected.check("rows", stored(target.direct_url));
  }
  // A successful add answers with JSON null. The literal checks from here on pin the texts
  // themselves, beyond their being equal on all routes.
  EXPECT_EQ(expected["a new aspect"], "null");
  EXPECT_EQ(expected["the same again"], "error: Aspect 'Admin' existiert bereits im Workspace 'Work'");
  EXPECT_EQ(expected["an existing one"], "error: Aspect 'Deep' existiert bereits im Workspace 'Work'");
  EXPECT_EQ(expected["an unknown workspace"],
            "error: Find workspace error: no rows returned by a query that expected to return at least one row");
  EXPECT_THAT(expected["rows"], ::testing::HasSubstr("aspect Work/Admin {"));
}

}  // namespace
}  // namespace halvo::config::round_trips
