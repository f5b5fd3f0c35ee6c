// The Withings upload over a relay that counts round trips, directly and
// through PgBouncer: all measurements go out in one round trip, and the
// summary and stored rows are those of the upserts run one after another,
// a refused one failing alone.
#include "domains/health/withings/supabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/time/calendar.h"
#include "support/time/parse.h"
#include "testkit/pg.h"
#include "testkit/pgbouncer.h"
#include "testkit/pooler_routes.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"

namespace halvo::withings::upload_round_trips {
namespace {

using namespace std::chrono;

std::vector<WithingsMeasurement> thirty() {
  std::vector<WithingsMeasurement> list;
  for (int i = 0; i < 30; ++i) {
    WithingsMeasurement m;
    m.measurement_date = time::add_days(2024y / March / 1, i);
    m.measurement_timestamp = time::parse_rfc3339(fmt::format("2024-03-{:02}T07:30:00Z", i + 1))->instant;
    m.weight_kg = 80.0 + i * 0.1;
    if (i % 3 == 0) m.body_fat_percent = 20.5;
    if (i % 4 == 0) m.basal_metabolic_rate = 1650 + i;
    m.device_id = "scale";
    m.raw_data = json::Value{{"i", i}};
    if (i == 7) m.raw_data = json::Value(std::string("a\0b", 3));  // jsonb refuses \u0000
    list.push_back(std::move(m));
  }
  return list;
}

std::string summary_text(const WithingsSyncSummary& s) {
  std::string out = fmt::format("inserted {} updated {} total {} last {}\n", s.inserted, s.updated, s.total,
                                s.last_written ? time::format_date(*s.last_written) : "none");
  for (const auto& e : s.errors) out += e + "\n";
  return out;
}

std::string stored(const std::string& url) {
  std::string out;
  for (const auto& row : halvo::test::query(url,
                                            "SELECT concat_ws('|', to_char(measurement_date, 'YYYY-MM-DD'), "
                                            "to_char(measurement_timestamp AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS'), "
                                            "coalesce(weight_kg::text, '-'), coalesce(body_fat_percent::text, '-'), "
                                            "coalesce(basal_metabolic_rate::text, '-'), coalesce(device_id, '-'), "
                                            "coalesce(raw_data::text, '-')) "
                                            "FROM withings_measurements ORDER BY measurement_date")
                             .rows)
    out += *row[0] + "\n";
  return out;
}

TEST(WithingsUploadRoundTrips, ThirtyMeasurementsGoOutTogetherAndAnswerAsOneByOne) {
  HALVO_REQUIRE_PG();
  HALVO_REQUIRE_PGBOUNCER();
  const halvo::test::PoolerRoutes routes;
  const auto list = thirty();
  // Ten of the dates are there already: they are updated.
  const std::string existing =
      "INSERT INTO withings_measurements (measurement_date, measurement_timestamp, weight_kg) "
      "SELECT d::date, d, 70 FROM generate_series('2024-03-11'::timestamptz, '2024-03-20', '1 day') AS d";
  halvo::test::SameAnswers expected;
  for (const auto& target : routes.targets()) {
    SCOPED_TRACE(target.name);
    halvo::test::RelayedPg relayed(target.url);
    auto pool = db::Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());

    halvo::test::truncate_tables(target.direct_url, {"withings_measurements"});
    halvo::test::exec_sql(target.direct_url, existing);
    WithingsSyncSummary one_by_one;
    one_by_one.total = list.size();
    relayed.relay().reset_counts();
    for (const auto& m : list) {
      auto outcome = upsert_withings_measurement(**pool, m);
      if (!outcome) {
        one_by_one.errors.push_back("Failed to upsert measurement for " + time::format_date(m.measurement_date) +
                                    ": " + outcome.error().text());
        continue;
      }
      (*outcome == UpsertOutcome::Inserted ? one_by_one.inserted : one_by_one.updated)++;
      one_by_one.last_written = m.measurement_date;
    }
    EXPECT_EQ(relayed.relay().counts().round_trips, 30u);
    const std::string rows_one_by_one = stored(target.direct_url);

    halvo::test::truncate_tables(target.direct_url, {"withings_measurements"});
    halvo::test::exec_sql(target.direct_url, existing);
    relayed.relay().reset_counts();
    const auto together = upsert_withings_measurements(**pool, list);
    // One pipeline: one round trip, or two where a busy machine held the
    // writer past the socket's cork (200 ms) halfway through; never one a
    // measurement.
    EXPECT_LE(relayed.relay().counts().round_trips, 2u);
    EXPECT_EQ(relayed.relay().counts().connections, 0u);
    EXPECT_EQ(summary_text(together), summary_text(one_by_one));
    EXPECT_EQ(stored(target.direct_url), rows_one_by_one);
    expected.check("summary", summary_text(together));
    expected.check("rows", rows_one_by_one);
  }
  EXPECT_THAT(expected["summary"], ::testing::StartsWith("inserted 19 updated 10 total 30 last 2024-03-30\n"
                                                         "Failed to upsert measurement for 2024-03-08: Failed to "
                                                         "upsert measurement: error returned from database: "));
  EXPECT_THAT(expected["rows"], ::testing::HasSubstr("2024-03-11|2024-03-11T07:30:00|81|-|-|scale|{\"i\": 10}\n"));
}

// The server ends the session at the 5th of 10 upserts (a trigger terminates
// its own server process, as a restart or a dropped connection would end it):
// that one fails with the server's text and the other nine are stored, as
// one upsert after another on a fresh connection stored them.
TEST(WithingsUploadRoundTrips, AConnectionLostMidUploadStoresTheRest) {
  HALVO_REQUIRE_PG();
  halvo::test::ScratchDatabase db;
  halvo::test::exec_sql(db.url(), R"(
    CREATE FUNCTION withings_test_end_session() RETURNS trigger AS $$
    BEGIN
      IF NEW.measurement_date = '2024-03-05' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;
      RETURN NEW;
    END $$ LANGUAGE plpgsql;
    CREATE TRIGGER withings_test_end_session BEFORE INSERT ON withings_measurements
      FOR EACH ROW EXECUTE FUNCTION withings_test_end_session();
  )");
  auto list = thirty();
  list.resize(10);
  list[7].raw_data = json::Value{{"i", 7}};
  auto pool = db::Pool::connect_url(db.url());
  ASSERT_THAT(pool, IsOk());

  WithingsSyncSummary one_by_one;
  one_by_one.total = list.size();
  for (const auto& m : list) {
    auto outcome = upsert_withings_measurement(**pool, m);
    if (!outcome) {
      one_by_one.errors.push_back("Failed to upsert measurement for " + time::format_date(m.measurement_date) + ": " +
                                  outcome.error().text());
      continue;
    }
    (*outcome == UpsertOutcome::Inserted ? one_by_one.inserted : one_by_one.updated)++;
    one_by_one.last_written = m.measurement_date;
  }
  const std::string rows_one_by_one = stored(db.url());

  halvo::test::truncate_tables(db.url(), {"withings_measurements"});
  const auto together = upsert_withings_measurements(**pool, list);
  EXPECT_EQ(summary_text(together), summary_text(one_by_one));
  EXPECT_EQ(stored(db.url()), rows_one_by_one);
  EXPECT_EQ(summary_text(together),
            "inserted 9 updated 0 total 10 last 2024-03-10\n"
            "Failed to upsert measurement for 2024-03-05: Failed to upsert measurement: error returned from "
            "database: terminating connection due to administrator command\n");
}

}  // namespace
}  // namespace halvo::withings::upload_round_trips
