// The dashboard commands against the local REST server and the test database,
// and against loopback services that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "config/planning_config.h"
#include "domains/logging/log.h"
#include "domains/productivity/timehalvo/dashboard/calculate_shortfalls.h"
#include "domains/productivity/timehalvo/dashboard/fetch_config_settings.h"
#include "domains/productivity/timehalvo/dashboard/register.h"
#include "domains/productivity/timehalvo/gaps/register.h"
#include "platform/env/env.h"
#include "platform/shell/dispatcher.h"
#include "support/json/value.h"
#include "support/time/calendar.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/event_recorder.h"
#include "testkit/http_server.h"
#include "testkit/local_rest.h"
#include "testkit/paged_listing.h"
#include "testkit/pg.h"
#include "testkit/relay_barrier.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"

namespace halvo::dashboard {
namespace {

using namespace std::chrono;
using Json = json::Value;
using halvo::test::HttpServer;
using halvo::test::exec_sql;

// The pool's error as the configuration readers pass it on, with their own prefix in front. Some
// commands put a further prefix before it.
const std::string kNoPool = "DB Pool error: DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.";

// The same values the settings have when nothing is stored, as the answer on an empty
// configuration below shows.
const config::Settings kDefaults{.daily_capacity_weekday = 5,
                                 .daily_capacity_weekend = 8,
                                 .minimum_chunk_hours = 0.5,
                                 .chunk_size = 1,
                                 .max_chunk_per_task = 3};

// One pool for the whole process, made at the first call. A failure throws, because gtest's fatal
// assertions cannot be used in a function that returns a value. After a throw the static stays
// unset, and the next call tries again.
std::shared_ptr<db::Pool> shared_pool() {
  static std::shared_ptr<db::Pool> pool = [] {
    auto p = db::Pool::connect_url(halvo::test::fresh_database_url());
    if (!p) throw std::runtime_error("test pool: " + p.error().text());
    return *p;
  }();
  return pool;
}

// The `log-event` lines of fetch_config_settings as "level|message".
class LogTap {
 public:
  // Picks out the lines of one source, so log lines from elsewhere do not disturb the comparison.
  // The order stays that of the recording.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& payload : recorder_.payloads()) {
      // Parsing without exceptions gives a discarded value for bad text, which is not an object
      // and is skipped on the next line.
      auto e = Json::parse(payload, nullptr, false);
      if (!e.is_object() || e["scope"]["file"] != "fetch_config_settings") continue;
      EXPECT_EQ(e["domain"], "productivity");
      EXPECT_EQ(e["scope"]["module"], "timehalvo");
      EXPECT_EQ(e["scope"]["function"], "fetch_config_settings");
      out.push_back(e["level"].get<std::string>() + "|" + e["message"].get<std::string>());
    }
    return out;
  }

 private:
  // Recording is tied to the life of the tap, so a test makes its tap before it invokes the
  // commands whose lines it wants.
  halvo::test::EventRecorder recorder_{"log-event"};
};

// Commands over a pool cell of the test's own (empty until a test installs the pool), a
// clock at 2025-05-10 12:00 UTC and SUPABASE_URL / SUPABASE_KEY pointed where a test says.
class DashboardCommands : public ::testing::Test {
 protected:
  // The derived fixture inherits this, so it runs once for each of the two suites and may run
  // twice in one process.
  static void SetUpTestSuite() {
    log::start_logging();
    log::set_window_ready();
  }
  // Can be called again within a test. Emplacing first destroys the earlier override and then sets
  // the new one, so overrides of the same variable do not pile up.
  void point_at(const std::string& url, const std::string& key = "k") {
    url_.emplace("SUPABASE_URL", url);
    key_.emplace("SUPABASE_KEY", key);
  }

  // The clock and the cell are declared before the harness whose commands use them, so they are
  // destroyed after it.
  time::TestClock clock_{time::at_utc(2025y / May / 10, {12, 0, 0, 0})};
  db::PoolCell cell_;
  // The commands are registered while the cell is still empty. Tests put a pool into it later, and
  // the commands find it there.
  halvo::test::CommandHarness commands_{
      [this](shell::Dispatcher& d) { register_dashboard_commands(d, halvo::test::db_outside(test::process_outside().with_clock(clock_), cell_)); }};
  // Held as optionals so that a test can set, replace or drop the overrides. They end with the
  // fixture at the latest.
  std::optional<env::ScopedOverride> url_, key_;
};

// The same with the pool, empty planning and tracking tables and the local REST server.
class DashboardDb : public DashboardCommands {
 protected:
  // The pool comes first and the REST server next, since its database is the one to be emptied.
  // The environment is pointed at the server last. Each test starts with no rows, settings or
  // workspaces.
  void SetUp() override {
    HALVO_REQUIRE_PG();
    ASSERT_TRUE(cell_.install(shared_pool()));
    rest_ = std::make_unique<halvo::test::LocalRest>();
    db_ = rest_->database_url();
    halvo::test::truncate_tables(db_, {"timehalvo", "timehalvo_settings", "workspace_items"});
    point_at(rest_->base_url(), rest_->api_key());
  }

  // A failed save ends just this helper and marks the test as failed; the test body itself goes
  // on.
  void save(const config::WorkspaceConfig& cfg) { ASSERT_TRUE(config::save_app_config_record(cfg, cell_)); }
  // Stores a plan with the single aspect Work/Code on the default settings. Saving again within a
  // test replaces that aspect's values, which the test of the year relies on.
  void save_aspect(double hours, std::string status, bool carryover, bool count_plan, bool count_hours) {
    config::WorkspaceConfig cfg;
    cfg.settings = kDefaults;
    cfg.workspaces["Work"]["Code"] = {.hours = hours, .status = std::move(status), .carryover = carryover,
                                      .count_hours = count_hours, .count_plan = count_plan, .color = "#fff"};
    save(cfg);
  }
  // `n` rows of Work/Code, one a minute from `first`, each `seconds` long.
  void add_rows(int n, const std::string& first, int seconds, const std::string& aspect = "Code") {
    // The series includes both of its ends, hence n - 1: one row is the series from 0 to 0. Rows
    // longer than a minute overlap, and their durations are still added in full.
    exec_sql(db_, fmt::format("INSERT INTO timehalvo (workspace, aspect, start_time, end_time) "
                              "SELECT 'Work', '{}', t, t + interval '{} seconds' FROM "
                              "(SELECT timestamptz '{}' + (i * interval '1 minute') AS t "
                              "FROM generate_series(0, {}) AS i) AS s",
                              aspect, seconds, first, n - 1));
  }
  std::vector<rest_server::RecordedRequest> seen() const { return rest_->server().requests(); }

  std::unique_ptr<halvo::test::LocalRest> rest_;
  std::string db_;
};

// With 31 hours planned in a month of 31 days, one hour falls on each day, so 10 are due on the
// 10th. The worked 9.96 h fall 0.04 short of that, which is answered as 0.0, while the full month
// keeps its 31 - 9.96 = 21.04.
TEST_F(DashboardDb, ShortfallsOfTheMonth) {
  save_aspect(31, "Include", true, false, false);
  add_rows(1, "2025-05-02T08:00:00Z", 35856);  // 9.96 h
  add_rows(1, "2025-04-30T23:59:59Z", 3600);   // April
  add_rows(1, "2025-06-01T00:00:00Z", 3600);   // June
  // Two quarter hours today make worked_today 0.5, although their aspect is not in the plan and so
  // has no entry among the shortfalls.
  add_rows(2, "2025-05-10T08:00:00Z", 900, "Elsewhere");  // today, not configured
  const Json answer = commands_.ok_json("calculate_shortfalls");
  EXPECT_EQ(answer["worked_today"], 0.5);
  ASSERT_EQ(answer["shortfalls"].size(), 1u);
  const Json& e = answer["shortfalls"][0];
  EXPECT_EQ(e["workspace"], "Work");
  EXPECT_EQ(e["aspect"], "Code");
  EXPECT_DOUBLE_EQ(e["total_hours_worked"].get<double>(), 9.96);
  EXPECT_EQ(e["planned_hours_monthly"], 31.0);
  EXPECT_EQ(e["planned_until_today"], 10.0);
  EXPECT_EQ(e["shortfall_until_today"], 0.0);
  EXPECT_EQ(e["shortfall_full_month"], 21.04);

  // The first page asks for the total, which says it holds the whole month.
  const auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  // The month is half open, from its first instant up to but not including the first of June. The
  // April row one second early and the June row at exactly midnight test the two edges.
  EXPECT_NE(requests[0].raw_query.find("&start_time=gte.2025-05-01T00:00:00Z&start_time=lt.2025-06-01T00:00:00Z"),
            std::string::npos)
      << requests[0].raw_query;
  EXPECT_EQ(requests[0].header("apikey"), rest_->api_key());
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + rest_->api_key());
  // The range asks for a page of 1000 rows. Because the exact count comes with it, a month that
  // fits into one page takes a single request.
  EXPECT_EQ(requests[0].header("Range"), "0-999");
  EXPECT_EQ(requests[0].header("Prefer"), "count=exact");

  // The name the gap tools use gives the same answer.
  const Outside outside = test::process_outside().with_clock(clock_);
  EXPECT_EQ(compute_shortfalls_with_config(outside, cell_).value(), compute_shortfalls(outside, cell_).value());
}

// 2500 rows of 36 s make 90000 s, or 25 hours. Spaced a minute apart from the first of May, they
// lie within the month.
TEST_F(DashboardDb, TheMonthIsReadInPagesToTheTotalTheFirstOneNamed) {
  save_aspect(31, "include", true, false, false);
  add_rows(2500, "2025-05-01T00:00:00Z", 36);  // 25 h
  const Json answer = commands_.ok_json("calculate_shortfalls");
  EXPECT_NEAR(answer["shortfalls"][0]["total_hours_worked"].get<double>(), 25.0, 1e-9);
  const auto requests = seen();
  // With the total known to be 2500 after the first page, exactly two more are needed, and no
  // further request has to look for the end.
  ASSERT_EQ(requests.size(), 3u);
  // The two pages after the first are asked together: in any order.
  std::vector<std::string> later{requests[1].header("Range"), requests[2].header("Range")};
  // Sorted because the two requests may arrive in either order.
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, (std::vector<std::string>{"1000-1999", "2000-2999"}));
}

// Behind a service whose row cap lies below the page size every row is read:
// each page starts where the service's last range ended.
TEST_F(DashboardDb, RowsAreReadWholeBehindACapBelowThePageSize) {
  save_aspect(31, "Include", true, true, true);
  HttpServer server;
  point_at(server.base_url());
  std::vector<std::string> rows;
  // The rows have no end time, so their hours come from the duration column: 36 s is a hundredth
  // of an hour each. They lie in May 2025, so both the month and the year count them.
  for (long i = 0; i < halvo::test::kCappedRows; ++i)
    rows.push_back(fmt::format(R"({{"id":"{}","workspace":"Work","aspect":"Code","start_time":"2025-05-02T08:00:00Z",)"
                               R"("end_time":null,"duration_seconds":36,"notes":null}})",
                               i));
  const double hours = halvo::test::kCappedRows * 36 / 3600.0;
  // Each listing describes how a service with a row cap answers, together with the number of
  // requests it should cost. The month and the year are read with the same rules.
  for (const auto& c : halvo::test::capped_listings()) {
    server.on("GET", "/rest/v1/timehalvo", halvo::test::paged_listing(rows, c.rules));
    server.clear_requests();
    const Json month = commands_.ok_json("calculate_shortfalls");
    EXPECT_NEAR(month["shortfalls"][0]["total_hours_worked"].get<double>(), hours, 1e-9) << c.name;
    ASSERT_EQ(server.request_count(), c.requests) << c.name;
    // The first answer stopped after 500 rows, so the next request begins at 500 and still asks
    // for a full page. Going on at 1000 would lose the rows between.
    EXPECT_EQ(halvo::test::ranges_asked(server)[1], "500-1499") << c.name;
    // Cleared so that the year's requests are counted apart from the month's.
    server.clear_requests();
    const Json year = commands_.ok_json("calculate_annual_on_track_factor");
    EXPECT_NEAR(year["worked"].get<double>(), hours, 1e-9) << c.name;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
  }
  // The capped page answered again is no end of the list.
  server.on("GET", "/rest/v1/timehalvo", halvo::test::paged_listing(rows, {.cap = 500, .repeats_from = 500}));
  // The answer that begins at row 0 again is recognised by its range. Counting it would add the
  // same rows twice, so both commands fail instead of giving a wrong sum.
  const std::string repeated = "Fehlerhafte Antwort von Supabase: Paging stopped: asked for rows 500-1499, the "
                               "service answered rows from 0 (Range ignored)";
  EXPECT_EQ(commands_.error("calculate_shortfalls"), repeated);
  EXPECT_EQ(commands_.error("calculate_annual_on_track_factor"), repeated);
}

TEST_F(DashboardDb, OnTrackFactorOfTheYear) {
  // Day 73 of 365 is a fifth of the year. Ten hours a month make 120 a year, so 24 are expected by
  // now, and the 30 worked give a factor of 1.25.
  clock_.set(time::at_utc(2025y / March / 14, {9, 0, 0, 0}));  // day 73 of 365
  save_aspect(10, "Include", false, true, true);
  // 1000 rows of 108 s make 108000 s, or 30 hours, and fill the first page exactly.
  add_rows(1000, "2025-01-02T00:00:00Z", 108);  // exactly 1000 rows, 30 h
  add_rows(1, "2024-12-31T10:00:00Z", 3600);    // last year
  // This session has no end. The query asks for an end time within the year, which a null never
  // satisfies, so the row neither counts nor makes a second page necessary.
  exec_sql(db_, "INSERT INTO timehalvo (workspace, aspect, start_time) VALUES ('Work', 'Code', '2025-03-14T08:00:00Z')");
  EXPECT_EQ(commands_.ok_json("calculate_annual_on_track_factor"),
            Json::parse(R"({"expected":24,"factor":1.25,"worked":30})"));
  const auto requests = seen();
  // A full page alone would leave it open whether more rows follow. The total settles it without
  // another request.
  ASSERT_EQ(requests.size(), 1u);  // the total, asked with the first page, is that page's rows
  EXPECT_EQ(requests[0].header("Range"), "0-999");
  EXPECT_NE(requests[0].raw_query.find("start_time=gte.2025-01-01T00:00:00Z&end_time=lte.2025-12-31T23:59:59Z"),
            std::string::npos);

  // A plan without a qualifying aspect answers zeros.
  save_aspect(10, "include", false, true, true);
  // With nothing expected, the factor is answered as 0.0 and not as the result of a division by
  // zero.
  EXPECT_EQ(commands_.ok("calculate_annual_on_track_factor"), R"({"expected":0.0,"factor":0.0,"worked":0.0})");
}

TEST_F(DashboardDb, PlanForTodayChunksOnTheStoredSettings) {
  // An entry may be an object or an array in the order child, parent, shortfall, status, so the
  // second one is P/B. The unknown key in the third is ignored.
  const Json chunks = {{{"child", "A"}, {"parent", "P"}, {"shortfall", 3}, {"status", "Include"}},
                       Json::array({"B", "P", 1.5, "include"}),
                       {{"child", "C"}, {"parent", "Q"}, {"shortfall", 0.25}, {"status", "Include"}, {"x", 1}},
                       {{"child", "D"}, {"parent", "Q"}, {"shortfall", 5}, {"status", "Exclude"}}};
  // No settings are stored yet, so the defaults apply: 5 hours less the one worked leave four,
  // spread as in the planner's own worked example.
  auto r = commands_.invoke("plan_for_today_chunks", {{"chunks", chunks}, {"isweekend", false}, {"workedToday", 1}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"([[{"parent":"P","child":"A","use_hours":1.0,"shortfall_before":3.0},)"
                R"({"parent":"P","child":"B","use_hours":1.0,"shortfall_before":1.5},)"
                R"({"parent":"P","child":"A","use_hours":1.0,"shortfall_before":2.0},)"
                R"({"parent":"P","child":"A","use_hours":1.0,"shortfall_before":1.0}],5.0])");

  // Settings that would make empty chunks end the planning instead of looping.
  exec_sql(db_, "INSERT INTO timehalvo_settings (category, key, value) VALUES ('chunks', 'chunk_size', '0'), "
                "('chunks', 'minimum_chunk_hours', '0'), ('chunks', 'max_chunk_per_task', '4294967295')");
  // The minimum of 0 now lets C in with its quarter hour. Each of the three included entries gets
  // the half-hour floor once, and the planning stops there, although 6.5 of the 8 weekend hours
  // are still free.
  r = commands_.invoke("plan_for_today_chunks", {{"chunks", chunks}, {"isweekend", true}, {"workedToday", 0}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"([[{"parent":"P","child":"A","use_hours":0.5,"shortfall_before":3.0},)"
                R"({"parent":"P","child":"B","use_hours":0.5,"shortfall_before":1.5},)"
                R"({"parent":"Q","child":"C","use_hours":0.5,"shortfall_before":0.25}],8.0])");
}

TEST_F(DashboardDb, FetchConfigSettingsAnswersTheWholeConfiguration) {
  LogTap logs;
  // With nothing stored, the answer still has the settings with their default values and no
  // workspace beside them.
  EXPECT_EQ(commands_.ok("fetch_config_settings"),
            R"({"settings":{"chunk_size":1.0,"daily_capacity_weekday":5.0,"daily_capacity_weekend":8.0,)"
            R"("max_chunk_per_task":3,"minimum_chunk_hours":0.5}})");
  config::WorkspaceConfig cfg;
  cfg.settings = kDefaults;
  // The names Work and work differ in case alone and have to stay two workspaces. One without
  // aspects must appear as an empty object and not vanish.
  cfg.workspaces["Work"]["Code"] = {.hours = 10, .status = "Include", .color = "#000"};
  cfg.workspaces["work"] = {};
  cfg.workspaces["Idle"] = {};
  save(cfg);
  const Json answer = commands_.ok_json("fetch_config_settings");
  // The settings and the three workspaces stand side by side at the top level, which is also why
  // the log below counts four keys.
  EXPECT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer["work"], Json::object());
  EXPECT_EQ(answer["Work"]["Code"]["hours"], 10.0);
  // Both calls are in the record, in order: the empty configuration with one key, then the saved
  // one with four.
  EXPECT_EQ(logs.lines(), (std::vector<std::string>{"info|Loading workspace configuration",
                                                    "info|Configuration loaded successfully - Keys: 1",
                                                    "info|Loading workspace configuration",
                                                    "info|Configuration loaded successfully - Keys: 4"}));
}

// Today's hours on a database whose own time zone is not UTC: the REST server writes the rows'
// times with that zone's offset (as the hosted interface does), so a start written on the next or
// the last local day still counts on its UTC day, and the answer is a UTC database's.
TEST_F(DashboardCommands, TodaysHoursAreTheSessionsOfTheUtcDayInAnyZoneOfTheDatabase) {
  // The check stands in the test because this fixture, unlike the derived one, works without a
  // database.
  HALVO_REQUIRE_PG();
  struct Session {
    std::string start;  // UTC
    int seconds;
  };
  const struct Case {
    std::string name;
    time::Instant now;
    std::vector<Session> sessions;  // 2 h and 20 min today in UTC, 1 h the day before and after
  } cases[] = {
      // 11:00 and 23:00 UTC are already 1 January in Kiritimati (UTC+14); 30 December 23:00 UTC is 31 December.
      {"Pacific/Kiritimati",
       time::at_utc(2026y / December / 31, {23, 30, 0, 0}),
       {{"2026-12-31 11:00:00+00", 7200}, {"2026-12-31 23:00:00+00", 1200}, {"2026-12-30 23:00:00+00", 3600}}},
      // 00:00 and 02:00 UTC are still 31 December in St. John's (UTC-3:30); 2 January 02:00 UTC is 1 January.
      {"America/St_Johns",
       time::at_utc(2027y / January / 1, {3, 0, 0, 0}),
       {{"2027-01-01 00:00:00+00", 7200}, {"2027-01-01 02:00:00+00", 1200}, {"2027-01-02 02:00:00+00", 3600}}},
  };
  // Runs the same sessions once on a UTC database and once on one in the case's zone, so the zone
  // is the sole difference between the two answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, Json> answers;  // by the database's zone
    for (const std::string& zone : {std::string("UTC"), c.name}) {
      halvo::test::ScratchDatabase database;
      // Set before rows are written or the pool and the REST server are made, since PostgreSQL
      // hands a database's own settings to a session when it starts.
      database.set("timezone", zone);
      // The start text carries its +00 offset, so the stored instant is the same in both databases
      // and just the written form of it changes.
      for (const auto& s : c.sessions)
        exec_sql(database.url(), fmt::format("INSERT INTO timehalvo (workspace, aspect, start_time, end_time) "
                                             "VALUES ('Work', 'Code', '{0}', timestamptz '{0}' + interval '{1} s')",
                                             s.start, s.seconds));
      auto pool = db::Pool::connect_url(database.url());
      ASSERT_TRUE(pool) << pool.error();
      // A local cell hides the fixture's, as each scratch database needs a pool of its own. For
      // the same reason the clock and the harness are made anew in each round.
      db::PoolCell cell;
      ASSERT_TRUE(cell.install(*pool));
      config::WorkspaceConfig cfg;
      cfg.settings = kDefaults;
      cfg.workspaces["Work"]["Code"] = {.hours = 31, .status = "Include", .carryover = true, .color = "#fff"};
      ASSERT_TRUE(config::save_app_config_record(cfg, cell));
      halvo::test::LocalRest rest{halvo::test::LocalRest::OnDatabase{database.url()}};
      point_at(rest.base_url(), rest.api_key());
      const time::TestClock clock{c.now};
      halvo::test::CommandHarness commands{[&](shell::Dispatcher& d) { register_dashboard_commands(d, halvo::test::db_outside(test::process_outside().with_clock(clock), cell)); }};
      answers[zone] = commands.ok_json("calculate_shortfalls");
      // The overrides are dropped while the REST server is still up, so the environment does not
      // name a server that is gone.
      url_.reset();
      key_.reset();
    }
    // 7200 + 1200 s are 2 h 20 min. If the neighbouring day's hour slipped in, or a session of
    // today fell out, the figure would be off by far more than the tolerance.
    EXPECT_NEAR(answers["UTC"]["worked_today"].get<double>(), 2.0 + 1.0 / 3.0, 1e-9);
    EXPECT_EQ(answers[c.name], answers["UTC"]);
  }
}

// The REST side answers properly with an empty list, so the failures can come from the
// configuration alone.
TEST_F(DashboardCommands, WithoutThePoolEveryConfigurationReaderFails) {
  HttpServer server;
  server.on("GET", "/rest/v1/timehalvo", 200, "[]");
  point_at(server.base_url());
  LogTap logs;
  EXPECT_EQ(commands_.error("fetch_config_settings"), kNoPool);
  // Read right after the first command, before the other commands run.
  EXPECT_EQ(logs.lines(), (std::vector<std::string>{"info|Loading workspace configuration",
                                                    "error|Failed to load configuration - Error: " + kNoPool}));
  EXPECT_EQ(commands_.error("calculate_shortfalls"), kNoPool);
  // The year puts its own text before the pool's error; the month and the chunk plan pass it on
  // unchanged.
  EXPECT_EQ(commands_.error("calculate_annual_on_track_factor"), "Fehler beim Laden der Config: " + kNoPool);
  EXPECT_EQ(
      commands_.invoke("plan_for_today_chunks", {{"chunks", Json::array()}, {"isweekend", false}, {"workedToday", 0}})
          .error().text(),
      kNoPool);
}

// The cell is empty, so anything that loaded the settings first would fail with the pool's error.
// Getting the argument's error instead proves the order. The key is matched with its exact case,
// so isWeekend does not stand in for isweekend.
TEST_F(DashboardCommands, ArgumentsOfTheChunkPlanAreCheckedBeforeAnythingLoads) {
  const struct {
    Json args;
    const char* error;
  } cases[] = {
      {{{"chunks", Json::array()}, {"isWeekend", false}, {"workedToday", 0}},
       "invalid args `isweekend` for command `plan_for_today_chunks`: command plan_for_today_chunks missing required "
       "key isweekend"},
      {{{"chunks", {{{"child", "A"}, {"parent", "P"}, {"shortfall", 1}}}}, {"isweekend", false}, {"workedToday", 0}},
       "invalid args `chunks` for command `plan_for_today_chunks`: missing field `status`"},
      {{{"chunks", Json::array()}, {"isweekend", "no"}, {"workedToday", 0}},
       "invalid args `isweekend` for command `plan_for_today_chunks`: invalid type: string \"no\", expected a boolean"},
      {{{"chunks", Json::array()}, {"isweekend", true}, {"workedToday", nullptr}},
       "invalid args `workedToday` for command `plan_for_today_chunks`: invalid type: null, expected f64"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands_.error("plan_for_today_chunks", c.args), c.error);
  // A repeated key is refused too (the object comes as text, where keys can repeat).
  auto r =
      commands_.invoke("plan_for_today_chunks",
                       Json::parse(R"({"chunks":[{"child":"A","parent":"P","shortfall":1,"status":"x","child":"B"}],)"
                                   R"("isweekend":false,"workedToday":0})"));
  EXPECT_FALSE(r);
}

// The shortfall figures read the tracked rows (REST) and the configuration (database) at the
// same time: the REST stand-in answers only once the configuration's reads have reached the
// database (through a relay that counts them), so on a road where the two waited for each
// other it would hold on to its limit. One round trip reaches the database; the answers are
// those the plain pool gives.
TEST_F(DashboardCommands, TheRowsAndTheConfigurationAreReadTogether) {
  HALVO_REQUIRE_PG();
  const std::string db = halvo::test::fresh_database_url();
  halvo::test::truncate_tables(db, {"timehalvo_settings", "workspace_items"});
  ASSERT_TRUE(cell_.install(shared_pool()));
  config::WorkspaceConfig cfg;
  cfg.settings = kDefaults;
  cfg.workspaces["Work"]["Code"] = {.hours = 31, .status = "Include", .carryover = true, .count_hours = true,
                                    .count_plan = true, .color = "#fff"};
  // Saved through the plain pool before the relay exists, so this write does not appear in its
  // counts.
  ASSERT_TRUE(config::save_app_config_record(cfg, cell_));

  // A second pool reaches the same database through the relay. The two harnesses differ in the
  // pool alone, so their answers can be compared directly.
  halvo::test::RelayedPg relayed(db);
  auto pool = db::Pool::connect_url(relayed.url());
  ASSERT_THAT(pool, IsOk());
  db::PoolCell relayed_cell;
  ASSERT_TRUE(relayed_cell.install(*pool));
  const Outside outside = test::process_outside().with_clock(clock_);
  halvo::test::CommandHarness plain{[&](shell::Dispatcher& d) {
    register_dashboard_commands(d, halvo::test::db_outside(outside, cell_));
    gaps::register_gap_commands(d, halvo::test::db_outside(outside, cell_));
  }};
  halvo::test::CommandHarness through_relay{[&](shell::Dispatcher& d) {
    register_dashboard_commands(d, halvo::test::db_outside(outside, relayed_cell));
    gaps::register_gap_commands(d, halvo::test::db_outside(outside, relayed_cell));
  }};

  HttpServer server;
  point_at(server.base_url());
  const std::vector<std::string> rows{
      R"({"id":"1","workspace":"Work","aspect":"Code","start_time":"2025-05-02T08:00:00Z","duration_seconds":7200})",
      R"({"id":"2","workspace":"Work","aspect":"Code","start_time":"2025-05-10T09:00:00Z","duration_seconds":1800})"};
  const auto listing = halvo::test::paged_listing(rows, {.names_total = true});
  // Atomic because the server's handler uses both flags while the test itself sets and reads them.
  std::atomic<bool> held{false};
  std::atomic<bool> together{false};
  // While held is set, the rows are answered after one round trip has passed the relay, and
  // together records whether it came. A command that finished with the rows before asking for the
  // configuration would let the wait run out.
  server.on("GET", "/rest/v1/timehalvo", [&](const halvo::test::RecordedRequest& request, halvo::test::Reply& reply) {
    if (held) together = halvo::test::wait_for_round_trips(relayed.relay(), 1);
    listing(request, reply);
  });

  const Json gaps{{"request", {{"start_date", "2025-05-08"}, {"daily_hours", {{{"date", "2025-05-08"}, {"hours", 2.0}}}}}}};
  const std::vector<std::pair<std::string, Json>> cases{
      {"calculate_shortfalls", Json::object()},
      {"calculate_annual_on_track_factor", Json::object()},
      {"preview_shortfall_impact", gaps},
      {"preview_tracking_gaps", gaps},
  };
  for (const auto& [name, args] : cases) {
    SCOPED_TRACE(name);
    // The plain run does not go through the relay, so a held answer would wait for a round trip
    // that cannot come.
    held = false;
    const std::string expected = plain.ok(name, args);
    held = true;
    together = false;
    // The counts start at zero for each command. Otherwise connecting the pool or the command
    // before could satisfy the wait.
    relayed.relay().reset_counts();
    EXPECT_EQ(through_relay.ok(name, args), expected);
    EXPECT_TRUE(together) << "the rows were answered before the configuration was asked for";
    // One round trip and no more: a configuration fetched in several steps would fail here even if
    // it ran beside the rows.
    EXPECT_EQ(relayed.relay().counts().round_trips, 1u);
  }
}

// No pool is installed, so the configuration cannot be read either. The expected texts show that
// the error of the rows is the one reported.
TEST_F(DashboardCommands, ReadErrorsOfTheTable) {
  HttpServer server;
  point_at(server.base_url());
  server.on("GET", "/rest/v1/timehalvo", 503, "busy");
  // The month names the status alone, while the year adds the body of the answer.
  EXPECT_EQ(commands_.error("calculate_shortfalls"), "Fehlerhafte Antwort von Supabase: 503 Service Unavailable");
  EXPECT_EQ(commands_.error("calculate_annual_on_track_factor"),
            "Fehlerhafte Antwort von Supabase: 503 Service Unavailable - busy");
  // A 299 is a success by its class, so the empty body fails in the parsing and not as a bad
  // status. An object in place of the list fails there too.
  server.on("GET", "/rest/v1/timehalvo", 299, "");
  EXPECT_TRUE(commands_.error("calculate_shortfalls").starts_with("Fehler beim Parsen der Aktivitäten: "));
  server.on("GET", "/rest/v1/timehalvo", 200, R"({"rows":[]})");
  EXPECT_TRUE(commands_.error("calculate_annual_on_track_factor").starts_with("Fehler beim Parsen der Aktivitäten: "));

  // An address where nothing listens, so the request fails before there is a status to report. The
  // text names the address, but the query after it is left out of the comparison.
  const std::string nobody = HttpServer::refused_base_url();
  point_at(nobody);
  const std::string refused = commands_.error("calculate_shortfalls");
  EXPECT_TRUE(refused.starts_with("Fehler bei der Anfrage: error sending request for url (" + nobody +
                                  "/rest/v1/timehalvo?select="))
      << refused;
  // An empty base leaves the request without a host, and that is reported as a failed request as
  // well.
  point_at("");
  const std::string no_base = commands_.error("calculate_annual_on_track_factor");
  EXPECT_TRUE(no_base.starts_with("Fehler bei der Anfrage: ")) << no_base;
}

TEST_F(DashboardCommands, AServiceThatIgnoresTheRangeIsAnError) {
  HttpServer server;
  point_at(server.base_url(), "");
  // Exactly 1000 rows fill a page and no total is given, so the reader has to ask for a second
  // page to learn whether more follow.
  Json rows = Json::array();
  for (int i = 0; i < 1000; ++i) rows.push_back({{"id", std::to_string(i)}, {"workspace", "W"}, {"aspect", "A"},
                                                  {"start_time", "2025-05-10T08:00:00Z"}, {"duration_seconds", 36}});
  server.on("GET", "/rest/v1/timehalvo", 200, rows.dump());
  // The same page for every range: the rows past it are unknown, so there is no answer from part of them.
  const std::string again = "Fehlerhafte Antwort von Supabase: Paging stopped: asked for rows 1000-1999, the service "
                            "answered the previous page again (Range ignored)";
  EXPECT_EQ(commands_.error("calculate_shortfalls"), again);
  // The repeat is noticed at the second page, and the reading stops there. The rows already read
  // are not used for a partial answer.
  EXPECT_EQ(server.request_count(), 2u);
  server.clear_requests();
  EXPECT_EQ(commands_.error("calculate_annual_on_track_factor"), again);
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer");  // the empty key as it is
}

TEST_F(DashboardCommands, TheYearStopsAfterElevenPagesAndARefusedRangeEndsTheRows) {
  HttpServer server;
  point_at(server.base_url());
  // Full pages of distinct rows for every range, up to `total` rows; past them "416".
  long total = -1;  // -1: no end
  // Captures the total by reference, so the assignment further down changes the server's behaviour
  // without a new handler.
  server.on("GET", "/rest/v1/timehalvo", [&total](const halvo::test::RecordedRequest& req, halvo::test::Reply& reply) {
    // The number ends at the hyphen, so "1000-1999" gives 1000, the first row asked for.
    const long from = std::stol(req.header("Range"));
    if (total >= 0 && from >= total) {
      reply.status = 416;
      reply.body = R"({"message":"Requested range not satisfiable"})";
      return;
    }
    Json rows = Json::array();
    // The ids go on from page to page. Equal pages would be taken for a service that ignores the
    // range and end the reading with another error.
    for (long i = from; i < from + 1000; ++i)
      rows.push_back({{"id", std::to_string(i)}, {"workspace", "W"}, {"aspect", "A"},
                      {"start_time", "2025-05-10T08:00:00Z"}, {"duration_seconds", 36}});
    reply.body = rows.dump();
  });
  // The list never ends, yet the year stops by itself and goes on to the configuration. The pool's
  // error therefore shows that the limit on pages is no error of its own.
  EXPECT_EQ(commands_.error("calculate_annual_on_track_factor"), "Fehler beim Laden der Config: " + kNoPool);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 11u);
  // Eleven pages of 1000 rows, the first being 0-999.
  EXPECT_EQ(requests.back().header("Range"), "10000-10999");

  // Now the rows end exactly on a page boundary. Two full pages are read, and the third request is
  // answered with 416, which counts as the end of the list and not as a failure.
  total = 2000;
  server.clear_requests();
  EXPECT_EQ(commands_.error("calculate_shortfalls"), kNoPool);  // the rows were read; the configuration was not
  EXPECT_EQ(server.request_count(), 3u);
}

// The room reads the rows where the settings it was built with point, whatever
// the process environment names.
TEST_F(DashboardDb, TheRowsComeFromTheServiceTheRoomsSettingsName) {
  // The environment names a dead address and a wrong key. A command that still looked there would
  // fail to connect.
  point_at(HttpServer::refused_base_url(), "wrong");
  // The room is given the REST server's real address and key as its own settings. It shares the
  // fixture's cell and clock, so the plan saved next is visible to it.
  const halvo::test::FixedSettings settings{{"SUPABASE_URL", rest_->base_url()}, {"SUPABASE_KEY", rest_->api_key()}};
  halvo::test::CommandHarness room{[&](shell::Dispatcher& d) {
    register_dashboard_commands(d, halvo::test::db_outside(halvo::test::process_outside().with_settings(settings).with_clock(clock_), cell_));
  }};
  save_aspect(31, "Include", true, false, false);
  add_rows(2, "2025-05-10T08:00:00Z", 900);
  // Two sessions of 900 s on the clock's day make the half hour, which proves that the rows came
  // from the intended service.
  EXPECT_EQ(room.ok_json("calculate_shortfalls")["worked_today"], 0.5);
  EXPECT_THAT(room.invoke("calculate_annual_on_track_factor"), IsOk());
  // One request for each of the two commands, and the first is checked to carry the key from the
  // room's settings.
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].header("apikey"), rest_->api_key());
}

}  // namespace
}  // namespace halvo::dashboard
