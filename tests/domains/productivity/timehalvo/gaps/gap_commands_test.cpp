// The gap commands against the test database and the local REST server: the
// detection, the storage of a plan, the diagnostics and the impact preview.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <thread>

#include "config/planning_config.h"
#include "domains/productivity/timehalvo/gaps/register.h"
#include "domains/productivity/timehalvo/gaps/gap_detection.h"
#include "domains/productivity/timehalvo/gaps/tracking_status.h"
#include "domains/productivity/timehalvo/gaps/gap_storage.h"
#include "platform/env/env.h"
#include "platform/shell/dispatcher.h"
#include "support/json/numbers.h"
#include "testkit/db_outside.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"
#include "testkit/relayed_pg.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::gaps {
namespace {

using namespace std::chrono;
using Json = json::Value;
using halvo::test::exec_sql;
using ::testing::StartsWith;

// The expected text after the prefix "DB Pool Fehler: " when a command finds its cell empty.
const std::string kNoPool = "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.";

// The pool is created on the first call and then shared by the tests that install it. A failed
// connection throws out of the initializer, which leaves the static uninitialized, so the next
// call tries again.
std::shared_ptr<db::Pool> shared_pool() {
  static std::shared_ptr<db::Pool> pool = [] {
    auto p = db::Pool::connect_url(halvo::test::fresh_database_url());
    if (!p) throw std::runtime_error("test pool: " + p.error().text());
    return *p;
  }();
  return pool;
}

TEST(GapDetection, DefaultHoursOfADay) {
  struct Case {
    time::Date day;
    double hours;
  };
  // The values are compared exactly, not within a tolerance, so the expected side must be the same
  // floating-point product: 7.0 * 1.1 is 7.700000000000001, not 7.7. The two August rows show that
  // weekday and month both matter.
  const std::vector<Case> cases{
      {2025y / February / 8, 7.0 * 1.1},  // Saturday: 7.700000000000001
      {2025y / August / 9, 7.0 * 0.8},    // Saturday: 5.6000000000000005
      {2025y / August / 4, 3.2},          // Monday
      {2025y / May / 8, 4.5 * 0.9},       // Thursday
      {2025y / November / 9, 5.0},        // Sunday
      {2025y / October / 1, 5.0},         // Wednesday
  };
  for (const auto& c : cases) EXPECT_EQ(default_day_hours(c.day), c.hours) << time::format_date(c.day);
  EXPECT_EQ(json::format_f64(default_day_hours(2025y / February / 8)), "7.700000000000001");
  // In binary, 4.5 × 0.9 lands just below 4.05 and prints as 4.0, while the Thursday in February,
  // 4.5 × 1.1, lands just above 4.95 and prints as 5.0.
  EXPECT_EQ(json::format_fixed(default_day_hours(2025y / May / 8), 1), "4.0");
  EXPECT_EQ(json::format_fixed(default_day_hours(2025y / February / 6), 1), "5.0");
}

// Commands over a pool cell of the test's own, a clock at Saturday 2025-05-10 12:00 UTC and
// the local REST server.
class GapCommands : public ::testing::Test {
 protected:
  // The clock and the cell are declared before the harness because its registration callback uses
  // both. Members are built in this order and destroyed in reverse, so the harness goes first.
  time::TestClock clock_{time::at_utc(2025y / May / 10, {12, 0, 0, 0})};
  // The cell starts empty. Tests that use this fixture directly therefore run without a pool, and
  // derived fixtures install one in SetUp.
  db::PoolCell cell_;
  halvo::test::CommandHarness commands_{[this](shell::Dispatcher& d) { register_gap_commands(d, halvo::test::db_outside(halvo::test::process_outside().with_clock(clock_), cell_)); }};
};

TEST_F(GapCommands, WithoutThePool) {
  // The request is well formed, so the failure of execute_tracking_gaps comes from the missing
  // pool and not from its arguments.
  const Json request{{"request", {{"start_date", "2025-03-03"}, {"daily_hours", Json::array()}}}};
  const std::vector<std::pair<std::string, Json>> cases{
      {"auto_detect_tracking_gaps", Json::object()},
      {"debug_tracking_status", Json::object()},
      {"execute_tracking_gaps", request},
  };
  for (const auto& [name, args] : cases) {
    auto r = commands_.invoke(name, args);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().text(), "DB Pool Fehler: " + kNoPool);
  }
  // The camel-case keys are not accepted as aliases, and the error names the first required field
  // that is absent. Arguments are read before the command does its work, so no pool error shows up
  // here.
  auto bad =
      commands_.invoke("preview_tracking_gaps", {{"request", {{"startDate", "x"}, {"dailyHours", Json::array()}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(),
            "invalid args `request` for command `preview_tracking_gaps`: missing field `start_date`");
  // Without a request key the message differs from the one for a malformed request: the key itself
  // is reported, not a field inside it.
  auto missing = commands_.invoke("preview_shortfall_impact");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "invalid args `request` for command `preview_shortfall_impact`: command "
                             "preview_shortfall_impact missing required key request");
}

// Adds a filled pool cell, a REST server and an emptied set of tables. Tests write rows by SQL
// through db_, while the commands read them through the pool or over REST, so these paths must all
// lead to the same database.
class GapDb : public GapCommands {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    ASSERT_TRUE(cell_.install(shared_pool()));
    rest_ = std::make_unique<halvo::test::LocalRest>();
    db_ = rest_->database_url();
    // The pool outlives a single test, and so do the stored rows. Emptying the tables here keeps
    // the exact counts and sums in the tests independent of the order they run in.
    halvo::test::truncate_tables(db_, {"timehalvo", "timehalvo_settings", "workspace_items"});
    // The overrides need the base URL and key of the running server, so they can be set only after
    // rest_ exists.
    url_.emplace("SUPABASE_URL", rest_->base_url());
    key_.emplace("SUPABASE_KEY", rest_->api_key());
  }

  // One counted aspect whose shortfall until 10 May is `hours` × 10 / 31.
  void plan_aspect(const std::string& workspace, const std::string& aspect, double hours) {
    config::WorkspaceConfig cfg;
    cfg.settings = {.daily_capacity_weekday = 5, .daily_capacity_weekend = 8, .minimum_chunk_hours = 0.5,
                    .chunk_size = 1, .max_chunk_per_task = 3};
    // Status and carryover are what make the aspect count for the shortfall; the two counting
    // flags can stay off.
    cfg.workspaces[workspace][aspect] = {.hours = hours, .status = "include", .carryover = true,
                                         .count_hours = false, .count_plan = false, .color = "#fff"};
    // A fatal assertion in a helper leaves just the helper. The calling test goes on and would
    // then fail on its own expectations.
    ASSERT_TRUE(config::save_app_config_record(cfg, cell_));
  }
  // A missing end is stored as NULL, which stands for a session still running. The times carry
  // their own offset, so the day a row falls on does not depend on the database's time zone.
  void add_row(const std::string& start, const std::optional<std::string>& end) {
    exec_sql(db_, fmt::format("INSERT INTO timehalvo (workspace, aspect, start_time, end_time) VALUES "
                              "('W', 'A', '{}', {})",
                              start, end ? "'" + *end + "'" : std::string("NULL")));
  }

  std::unique_ptr<halvo::test::LocalRest> rest_;
  std::string db_;
  // Declared after rest_, so the overrides are destroyed before the server they point to.
  std::optional<env::ScopedOverride> url_, key_;
};

TEST_F(GapDb, DetectionOfTheDaysSinceTheLastSession) {
  // With no session at all, the proposal covers the seven days that end yesterday, 3 to 9 May.
  // Today is not part of a gap.
  const Json empty = commands_.ok_json("auto_detect_tracking_gaps");
  EXPECT_EQ(empty["has_gaps"], true);
  EXPECT_EQ(empty["last_tracked_date"], nullptr);
  EXPECT_EQ(empty["today"], "2025-05-10");
  EXPECT_EQ(empty["gap_period"]["total_days"], 7);
  EXPECT_EQ(empty["gap_period"]["start_date"], "2025-05-03");
  EXPECT_EQ(empty["gap_period"]["end_date"], "2025-05-09");
  EXPECT_EQ(empty["suggested_request"]["start_date"], "2025-05-03");
  ASSERT_EQ(empty["suggested_request"]["daily_hours"].size(), 7u);
  // 3 May 2025 is a Saturday, so its default is 7.0 × 0.9 = 6.3 h.
  EXPECT_EQ(empty["suggested_request"]["daily_hours"][0], Json::parse(R"({"date":"2025-05-03","hours":6.3})"));
  EXPECT_EQ(empty["gap_period"]["total_hours"], empty["gap_period"]["total_default_hours"]);
  EXPECT_EQ(empty["message"], "📅 7 Tage Gap gefunden. Intelligente 31.5h Verteilung vorgeschlagen.");
  // The proposal reads back as a request.
  EXPECT_TRUE(json::from_value<FillGapsRequest>(empty["suggested_request"]));

  // The session runs past midnight, but the day of its start is the one that counts. Tracking
  // therefore ends on 8 May, and 9 May alone is the gap.
  add_row("2025-05-08 23:30:00+00", "2025-05-09 00:30:00+00");  // the day before yesterday (UTC)
  const Json one = commands_.ok_json("auto_detect_tracking_gaps");
  EXPECT_EQ(one["gap_period"]["total_days"], 1);
  EXPECT_EQ(one["last_tracked_date"], "2025-05-08");
  EXPECT_EQ(one["suggested_request"]["daily_hours"][0]["date"], "2025-05-09");

  add_row("2025-05-09 22:30:00-02", "2025-05-10 01:00:00+00");  // 2025-05-10 00:30 UTC: today
  const Json none = commands_.ok_json("auto_detect_tracking_gaps");
  // The gap would begin the day after the last session, 11 May, and end yesterday, 9 May. A start
  // after the end means zero gap days, and the answer carries debug_info instead of a gap period.
  EXPECT_EQ(json::write(none),
            R"({"debug_info":{"end_date":"2025-05-09","gap_days":0,"start_date":"2025-05-11"},"has_gaps":false,)"
            R"("last_tracked_date":"2025-05-10","message":"Keine Tracking-Gaps gefunden.","today":"2025-05-10"})");
}

TEST_F(GapDb, ExecutionStoresThePlanInOneGo) {
  plan_aspect("Pavix", "Programming", 31.0);  // 10.0 h short on 10 May
  const Json args{{"request", {{"start_date", "2025-03-03"}, {"daily_hours", {{{"date", "2025-03-03"}, {"hours", 4.0}}}}}}};
  const Json answer = commands_.ok_json("execute_tracking_gaps", args);
  EXPECT_EQ(answer["success"], true);
  // The plan holds 1.5 + 1.5 + 1.0 = 4.0 h, but just the two Pavix sessions lower the shortfall,
  // by 3.0 h. The third goes to a workspace without a configured plan.
  EXPECT_EQ(answer["execution_summary"], Json::parse(R"({"shortfall_reduction":3.0,"total_entries":3,"total_hours":4.0})"));
  EXPECT_EQ(answer["message"], "✅ 3 intelligente Zeiteinträge gespeichert. 3.0h Shortfall reduziert.");
  // The deficit compares the hours entered with the shortfall, 10 - 4 = 6, and not with the 3.0 h
  // by which the plan reduces it.
  EXPECT_EQ(answer["capacity_analysis"]["analysis"]["Deficit"]["missing_hours"], 6.0);

  const auto rows = halvo::test::query(
      db_, "SELECT workspace, aspect, start_time::text AS s, end_time::text AS e, notes FROM timehalvo ORDER BY start_time");
  ASSERT_EQ(rows.rows.size(), 3u);
  // Sessions follow each other from 14:00 UTC with a pause of 15 minutes between them: the first
  // ends at 15:30 and the next starts at 15:45.
  const std::vector<std::string> expected{
      "Pavix|Programming|2025-03-03 14:00:00+00|2025-03-03 15:30:00+00|🤖 Backfill: 1.5h Entwicklung (Pavix)",
      "Pavix|Programming|2025-03-03 15:45:00+00|2025-03-03 17:15:00+00|🤖 Backfill: 1.5h Entwicklung (Pavix)",
      "Halvo|Programming|2025-03-03 17:30:00+00|2025-03-03 18:30:00+00|🤖 Backfill: 1.0h Entwicklung (Halvo)",
  };
  // Each row is joined into one string, with NULL spelled out, so that a mismatch shows the whole
  // row at once.
  for (std::size_t i = 0; i < 3; ++i) {
    std::string got;
    for (const auto& v : rows.rows[i]) got += (got.empty() ? "" : "|") + v.value_or("NULL");
    EXPECT_EQ(got, expected[i]);
  }

  // An empty plan sends nothing and still succeeds.
  const Json none =
      commands_.ok_json("execute_tracking_gaps", {{"request", {{"start_date", "x"}, {"daily_hours", Json::array()}}}});
  // The start date "x" causes no error here, so with no daily hours it is not parsed.
  EXPECT_EQ(none["message"], "✅ 0 intelligente Zeiteinträge gespeichert. 0.0h Shortfall reduziert.");
  EXPECT_EQ(halvo::test::count_rows(db_, "timehalvo"), 3);
}

// Each insert stands alone: the one that fails ends the storing, the rows
// inserted before it stay, the ones after it are not tried.
TEST_F(GapDb, AFailingRowKeepsTheRowsInsertedBeforeIt) {
  plan_aspect("Pavix", "Programming", 31.0);
  const Json args{{"request", {{"start_date", "2025-03-03"}, {"daily_hours", {{{"date", "2025-03-03"}, {"hours", 8.0}}}}}}};
  // The refusal below hits the third insert. A plan of five makes sure that there are rows after
  // it which could wrongly be tried.
  EXPECT_EQ(commands_.ok_json("preview_tracking_gaps", args)["preview_entries"], 5) << "a plan of five";
  // The trigger counts the rows already stored, so it lets two through and refuses the next. This
  // relies on the table being empty at the start; the preview before it stores nothing.
  exec_sql(db_, R"(
    CREATE OR REPLACE FUNCTION gap_test_refuse_third() RETURNS trigger AS $$
    BEGIN
      IF (SELECT count(*) FROM timehalvo) >= 2 THEN RAISE EXCEPTION 'third row refused'; END IF;
      RETURN NEW;
    END $$ LANGUAGE plpgsql;
    CREATE TRIGGER gap_test_refuse_third BEFORE INSERT ON timehalvo FOR EACH ROW EXECUTE FUNCTION gap_test_refuse_third();
  )");
  auto r = commands_.invoke("execute_tracking_gaps", args);
  // The trigger is dropped before the first assertion on the result. A fatal failure would
  // otherwise leave it in the shared database and break inserts in later tests.
  exec_sql(db_, "DROP TRIGGER gap_test_refuse_third ON timehalvo; DROP FUNCTION gap_test_refuse_third();");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Insert Fehler: error returned from database: third row refused");
  const auto kept = halvo::test::query(db_, "SELECT start_time::text FROM timehalvo ORDER BY start_time");
  // The two rows stay because the inserts are not rolled back together. A caller that repeats the
  // command after such an error would plan the same day again on top of them.
  ASSERT_EQ(kept.rows.size(), 2u);
  EXPECT_EQ(kept.rows[0][0], "2025-03-03 14:00:00+00");
  EXPECT_EQ(kept.rows[1][0], "2025-03-03 15:45:00+00");
  // A bad date fails the plan before anything is sent.
  auto bad =
      commands_.invoke("execute_tracking_gaps",
                       {{"request", {{"start_date", "x"}, {"daily_hours", {{{"date", "3.3.2025"}, {"hours", 1}}}}}}});
  ASSERT_FALSE(bad);
  // The trigger is already gone, so this error comes from the date itself, and it quotes the text
  // as given.
  EXPECT_EQ(bad.error().text(), "Ungültiges Datum 3.3.2025: input contains invalid characters");
}

TEST_F(GapDb, OnePlanIsStoredAtATime) {
  // The first promise tells the test that the running plan has reached its shortfall source; the
  // second lets it continue. Together they fix the overlap without relying on sleeps.
  std::promise<void> entered, release;
  auto release_future = release.get_future().share();
  bool first = true;
  const ShortfallSource blocking = [&]() -> Result<json::Value> {
    // A promise can be fulfilled once and throws on a second attempt, so the signal is sent on the
    // first call only. Later calls answer at once.
    if (first) {
      first = false;
      entered.set_value();
      release_future.wait();
    }
    return Json{{"shortfalls", Json::array()}};
  };
  const FillGapsRequest request{"2025-03-03", {{"2025-03-03", 1.0}}};
  // The async policy forces a separate thread. A deferred task would start only at get(), and the
  // wait on the next line would never end.
  auto running = std::async(std::launch::async, [&] { return execute_tracking_gaps(cell_, request, blocking); });
  entered.get_future().wait();
  const ShortfallSource quick = []() -> Result<json::Value> { return Json{{"shortfalls", Json::array()}}; };
  // The first plan is still waiting for its shortfalls, so the refusal shows that the claim is
  // taken before they are fetched and not just around the inserts.
  auto refused = execute_tracking_gaps(cell_, request, quick);
  // The release must come before the assertions. The future returned by std::async blocks in its
  // destructor until the task ends, so leaving the test early with the worker still waiting would
  // hang it.
  release.set_value();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "A tracking gap plan is already being stored");
  auto done = running.get();
  ASSERT_THAT(done, IsOk());
  // One hour makes one row, so the refused call has stored nothing.
  EXPECT_EQ(halvo::test::count_rows(db_, "timehalvo"), 1);
  EXPECT_TRUE(execute_tracking_gaps(cell_, request, quick));  // free again afterwards
}

TEST_F(GapDb, PreviewAndImpactOverTheDashboardShortfalls) {
  plan_aspect("Pavix", "Programming", 31.0);
  const Json args{{"request", {{"start_date", "2025-03-03"}, {"daily_hours", {{{"date", "2025-03-03"}, {"hours", 4.0}}}}}}};
  const Json preview = commands_.ok_json("preview_tracking_gaps", args);
  EXPECT_EQ(preview["message"], "🧠 3 Einträge über 1 Tage. 3.0h Shortfall-Reduktion.");
  EXPECT_EQ(preview["has_surplus"], false);
  const Json impact = commands_.ok_json("preview_shortfall_impact", args);
  EXPECT_EQ(impact["current_total_shortfall"], 10.0);
  EXPECT_EQ(impact["total_reduction"], 3.0);
  // 10.0 h short less the 3.0 h that the plan gives to the aspect leaves 7.0 h.
  EXPECT_EQ(impact["remaining_shortfalls"][0]["remaining_shortfall"], 7.0);
  const Json suggestions =
      commands_.ok_json("preview_tracking_gaps_with_suggestions", {{"request",
                                                                    {{"start_date", "2025-03-03"},
                                                                     {"daily_hours", Json::array()},
                                                                     {"surplus_suggestions", Json::array()},
                                                                     {"total_input_hours", 0},
                                                                     {"total_shortfall", 10},
                                                                     {"surplus_hours", 0}}}});
  EXPECT_EQ(suggestions["message"], "🧠 0 Einträge über 0 Tage (inkl. 0 Vorschläge für 0.0h Überschuss).");
  // None of the previews above may write to the table.
  EXPECT_EQ(halvo::test::count_rows(db_, "timehalvo"), 0);
  // The emplace destroys the earlier override before it creates the new one. The new URL leads to
  // a port where no server is expected, so the request for the shortfalls fails.
  url_.emplace("SUPABASE_URL", "http://127.0.0.1:1");
  auto down = commands_.invoke("preview_shortfall_impact", args);
  ASSERT_FALSE(down);
  // Only the beginning is compared, because the rest of the message depends on how the connection
  // failed.
  EXPECT_THAT(down, HasError(StartsWith("Failed to get shortfalls: Fehler bei der Anfrage: ")));
}

// The same commands over a pool reached through a relay, counting what one call asks: the
// month's sessions (first pages at the REST server) and the database's round trips.
class GapRoundTrips : public GapDb {
 protected:
  // The relayed pool goes into a cell of its own, while the base class fills cell_ with the direct
  // one. Setup through cell_, such as saving the configuration, thus bypasses the relay's
  // counters. The database check is repeated because the relay is needed before the base SetUp
  // runs.
  void SetUp() override {
    HALVO_REQUIRE_PG();
    relayed_ = std::make_unique<halvo::test::RelayedPg>(halvo::test::fresh_database_url());
    auto pool = db::Pool::connect_url(relayed_->url());
    ASSERT_THAT(pool, IsOk());
    ASSERT_TRUE(relayed_cell_.install(*pool));
    GapDb::SetUp();
  }

  struct Asked {
    std::size_t session_reads = 0;
    std::uint64_t round_trips = 0;
  };
  Asked asked() {
    Asked a;
    for (const auto& r : rest_->server().requests()) {
      const std::string range = r.header("Range");
      // A long result is read in pages, each with its own range. Counting requests without a range
      // or with one starting at 0 makes a read of several pages count once.
      if (r.method == "GET" && r.path == "/rest/v1/timehalvo" && (range.empty() || range.starts_with("0-")))
        ++a.session_reads;
    }
    a.round_trips = relayed_->relay().counts().round_trips;
    return a;
  }
  // Clears both counters and belongs directly before the call to be measured, since the REST
  // server also records the requests of the plain pool's commands.
  void reset() {
    rest_->server().clear_requests();
    relayed_->relay().reset_counts();
  }

  // Declared before the cell, so the cell is destroyed first and the relay outlasts it.
  std::unique_ptr<halvo::test::RelayedPg> relayed_;
  db::PoolCell relayed_cell_;
  // The harness is constructed while relayed_cell_ is still empty; SetUp installs the pool
  // afterwards.
  halvo::test::CommandHarness relayed_commands_{
      [this](shell::Dispatcher& d) { register_gap_commands(d, halvo::test::db_outside(halvo::test::process_outside().with_clock(clock_), relayed_cell_)); }};
};

TEST_F(GapRoundTrips, OneCallReadsTheSessionsAndTheConfigurationOnce) {
  plan_aspect("Pavix", "Programming", 31.0);  // 10.0 h short on 10 May
  // The session gives the month's read something to return. Its aspect is not configured, so the
  // 10.0 h shortfall stays as it is.
  add_row("2025-05-02 08:00:00+00", "2025-05-02 09:00:00+00");
  auto request = [](double hours) {
    return Json{{"request", {{"start_date", "2025-03-03"}, {"daily_hours", {{{"date", "2025-03-03"}, {"hours", hours}}}}}}};
  };
  struct Case {
    std::string command;
    double hours;  // 4: short of the shortfall; 20: beyond it (the surplus variant)
    std::uint64_t round_trips;  // the configuration's load, and for a stored plan its inserts
  };
  // With 10 h missing, 4 h stay below the shortfall and 20 h exceed it by 10, yet both take one
  // round trip. Execution takes two: one for the configuration and one for its three inserts
  // together.
  const std::vector<Case> cases{
      {"preview_tracking_gaps", 4.0, 1},    {"preview_tracking_gaps", 20.0, 1},
      {"preview_shortfall_impact", 4.0, 1}, {"preview_shortfall_impact", 20.0, 1},
      {"execute_tracking_gaps", 4.0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " of " + std::to_string(c.hours) + " h");
    // The answer through the relayed pool is the one of the plain pool.
    const Json expected = commands_.ok_json(c.command, request(c.hours));
    // The plain run has just stored its plan. Emptying the table and adding the May session again
    // gives the relayed run the same starting point.
    if (c.command == "execute_tracking_gaps") halvo::test::truncate_tables(db_, {"timehalvo"});
    if (c.command == "execute_tracking_gaps") add_row("2025-05-02 08:00:00+00", "2025-05-02 09:00:00+00");
    // Must follow the plain run, whose session read reached the same REST server and would
    // otherwise make the count two.
    reset();
    const Json answer = relayed_commands_.ok_json(c.command, request(c.hours));
    EXPECT_EQ(json::write(answer), json::write(expected));
    const Asked a = asked();
    EXPECT_EQ(a.session_reads, 1u);
    EXPECT_EQ(a.round_trips, c.round_trips);
  }
}

TEST_F(GapDb, DiagnosticsOfTheTrackingTable) {
  // Replaces the fixed day in May 2025 with the real one. The rows below are dated relative to
  // this clock, so that they fall into the recent activity.
  clock_.set(time::system_clock().now());
  const Json empty = commands_.ok_json("debug_tracking_status");
  EXPECT_EQ(empty["database_status"],
            Json::parse(R"({"earliest_date":null,"latest_date":null,"total_records":0,"unique_days":0})"));
  // With no data, the number of days is -1, which cannot be confused with 0 for a session today.
  EXPECT_EQ(empty["gap_analysis"], Json::parse(R"({"days_since_last_tracking":-1,"has_data":false,"last_tracked_date":null})"));
  EXPECT_EQ(empty["recent_activity"], Json::array());
  const time::Date today = time::today_utc(clock_);
  EXPECT_EQ(empty["current_dates"]["yesterday"], time::format_date(time::add_days(today, -1)));

  const std::string day2 = time::format_date(time::add_days(today, -2));
  const std::string day3 = time::format_date(time::add_days(today, -3));
  add_row(day2 + " 08:00:00+00", day2 + " 08:30:00+00");
  add_row(day2 + " 09:00:00+00", day2 + " 10:30:00+00");
  add_row(day3 + " 09:00:00+00", std::nullopt);  // still running: the day shows 0.0 hours
  add_row("2024-04-20 09:00:00+00", "2024-04-20 10:00:00+00");
  // Four rows lie on three days, as two share day2. The row from 2024 counts in the totals and
  // sets the earliest date but is too old for the recent activity, which therefore has two days.
  const Json status = commands_.ok_json("debug_tracking_status");
  EXPECT_EQ(status["database_status"]["total_records"], 4);
  EXPECT_EQ(status["database_status"]["unique_days"], 3);
  EXPECT_EQ(status["database_status"]["earliest_date"], "2024-04-20");
  EXPECT_EQ(status["gap_analysis"]["days_since_last_tracking"], 2);
  EXPECT_EQ(status["gap_analysis"]["last_tracked_date"], day2);
  ASSERT_EQ(status["recent_activity"].size(), 2u);
  // The newest day comes first, with 0.5 + 1.5 = 2.0 h from its two sessions.
  EXPECT_EQ(status["recent_activity"][0], (Json{{"date", day2}, {"sessions", 2}, {"total_hours", 2.0}}));
  EXPECT_EQ(json::write(status["recent_activity"][1]),
            R"({"date":")" + day3 + R"(","sessions":1,"total_hours":0.0})");
}

// The diagnostics of the tracking table over a relay that counts round trips, on a database
// of the test's own: its three reads go out at once, the answer is the plain pool's, and with
// the table gone (every read failing) the first read's error is the answer.
TEST(TrackingStatusRoundTrips, TheThreeReadsGoOutAtOnce) {
  HALVO_REQUIRE_PG();
  // The table is dropped further down, which would ruin the shared database for other tests.
  halvo::test::ScratchDatabase scratch;
  const std::string day = time::format_date(time::add_days(time::today_utc(time::system_clock()), -2));
  exec_sql(scratch.url(), fmt::format("INSERT INTO timehalvo (workspace, aspect, start_time, end_time) VALUES "
                                      "('W', 'A', '{0} 08:00:00+00', '{0} 09:30:00+00'), "
                                      "('W', 'A', '2024-04-20 09:00:00+00', NULL)",
                                      day));
  halvo::test::RelayedPg relayed(scratch.url());
  auto direct = db::Pool::connect_url(scratch.url());
  auto through_relay = db::Pool::connect_url(relayed.url());
  ASSERT_THAT(direct, IsOk());
  ASSERT_THAT(through_relay, IsOk());
  db::PoolCell plain_cell, relayed_cell;
  ASSERT_TRUE(plain_cell.install(*direct));
  ASSERT_TRUE(relayed_cell.install(*through_relay));
  // Turns an answer or an error into one string, so that both outcomes can be compared in the same
  // way.
  auto status = [](const db::PoolCell& cell) {
    auto r = debug_tracking_status(cell, time::system_clock());
    return r ? json::write(*r) : "error: " + r.error().text();
  };

  const std::string expected = status(plain_cell);
  // Guards the comparison below: if both pools failed with the same error, the strings would match
  // as well.
  EXPECT_THAT(expected, ::testing::HasSubstr(R"("total_records":2)"));
  // Drops whatever connecting through the relay has cost, so that just the reads are counted.
  relayed.relay().reset_counts();
  EXPECT_EQ(status(relayed_cell), expected);
  EXPECT_EQ(relayed.relay().counts().round_trips, 1u);

  // Goes to the database directly and not through the relay, so it adds nothing to the counts.
  exec_sql(scratch.url(), "DROP TABLE timehalvo CASCADE");
  relayed.relay().reset_counts();
  EXPECT_EQ(status(relayed_cell), "error: Fehler beim Zählen der Records: error returned from database: relation "
                                  "\"public.timehalvo\" does not exist");
  // A failing first read does not hold back the others: they were already sent with it, so the
  // count stays at one.
  EXPECT_EQ(relayed.relay().counts().round_trips, 1u);
}

}  // namespace
}  // namespace halvo::gaps
