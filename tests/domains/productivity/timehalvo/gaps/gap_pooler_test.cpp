// The gap commands through a connection pooler and on a database whose own
// time zone and date style differ from UTC and ISO: every answer is the one a
// direct connection to a database with the server's defaults gives, and the
// dates are the sessions' UTC dates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "domains/productivity/timehalvo/gaps/gap_storage.h"
#include "domains/productivity/timehalvo/gaps/register.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/outside.h"
#include "testkit/pg.h"
#include "testkit/pooler_routes.h"
#include "testkit/result_matchers.h"
#include "testkit/test_pool.h"

namespace halvo::gaps {
namespace {

using Json = json::Value;
using halvo::test::exec_sql;

TEST(GapCommandsThroughAPooler, DatesAreTheSessionsUtcDatesOnEveryRoute) {
  HALVO_REQUIRE_PG();
  HALVO_REQUIRE_PGBOUNCER();
  const halvo::test::PoolerRoutes routes;
  // The real time: the recent days count from the database's own clock.
  const time::TestClock clock{time::system_clock().now()};
  const std::string yesterday = time::format_date(time::add_days(time::today_utc(clock), -1));
  const ShortfallSource no_shortfalls = []() -> Result<json::Value> { return Json{{"shortfalls", Json::array()}}; };
  const FillGapsRequest plan{"2024-01-20", {{"2024-01-20", 1.0}}};

  halvo::test::SameAnswers expected;  // the direct route's to the database with the defaults
  for (const auto& target : routes.targets()) {
    SCOPED_TRACE(target.name);
    exec_sql(target.direct_url, "TRUNCATE timehalvo");
    // 20:00 UTC is already the next day in Kiritimati (UTC+14).
    exec_sql(target.direct_url,
             "INSERT INTO timehalvo (workspace, aspect, start_time, end_time) VALUES "
             "('W', 'A', '2024-01-15 20:00:00+00', '2024-01-15 21:30:00+00')");
    db::PoolCell cell;
    if (!halvo::test::install_pool_on(cell, target.url)) continue;  // the other routes still run
    halvo::test::CommandHarness commands{[&](shell::Dispatcher& d) { register_gap_commands(d, halvo::test::db_outside(halvo::test::outside().with_clock(clock), cell)); }};

    std::map<std::string, std::string> got;
    got["status, one old session"] = commands.ok("debug_tracking_status");
    got["gaps, one old session"] = commands.ok("auto_detect_tracking_gaps");
    auto stored = execute_tracking_gaps(cell, plan, no_shortfalls);
    got["plan stored"] = stored ? json::write(*stored) : "error: " + stored.error().text();
    std::string rows;
    for (const auto& row : halvo::test::query(target.direct_url,
                                              "SELECT to_char(start_time AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI') || "
                                              "' to ' || to_char(end_time AT TIME ZONE 'UTC', 'HH24:MI') "
                                              "FROM timehalvo ORDER BY start_time")
                               .rows)
      rows += row[0].value_or("NULL") + "; ";
    got["rows in UTC"] = rows;
    exec_sql(target.direct_url,
             fmt::format("INSERT INTO timehalvo (workspace, aspect, start_time, end_time) VALUES "
                         "('W', 'A', '{0} 20:00:00+00', '{0} 23:00:00+00')",
                         yesterday));
    got["status, a session yesterday"] = commands.ok("debug_tracking_status");
    got["gaps, a session yesterday"] = commands.ok("auto_detect_tracking_gaps");

    for (const auto& [name, answer] : got) expected.check(name, answer);
  }

  const Json status = Json::parse(expected["status, one old session"]);
  EXPECT_EQ(status["database_status"]["earliest_date"], "2024-01-15");
  EXPECT_EQ(status["database_status"]["latest_date"], "2024-01-15");
  EXPECT_EQ(status["database_status"]["unique_days"], 1);
  const Json gaps = Json::parse(expected["gaps, one old session"]);
  EXPECT_EQ(gaps["last_tracked_date"], "2024-01-15");
  EXPECT_EQ(gaps["gap_period"]["start_date"], "2024-01-16");
  EXPECT_EQ(gaps["suggested_request"]["daily_hours"][0]["date"], "2024-01-16");
  EXPECT_EQ(expected["rows in UTC"], "2024-01-15 20:00 to 21:30; 2024-01-20 09:00 to 10:00; ");
  const Json recent = Json::parse(expected["status, a session yesterday"]);
  EXPECT_EQ(recent["database_status"]["latest_date"], yesterday);
  EXPECT_EQ(recent["gap_analysis"]["days_since_last_tracking"], 1);
  ASSERT_EQ(recent["recent_activity"].size(), 1u);
  EXPECT_EQ(recent["recent_activity"][0], (Json{{"date", yesterday}, {"sessions", 1}, {"total_hours", 3.0}}));
  const Json none = Json::parse(expected["gaps, a session yesterday"]);
  EXPECT_EQ(none["has_gaps"], false);
  EXPECT_EQ(none["last_tracked_date"], yesterday);
}

}  // namespace
}  // namespace halvo::gaps
