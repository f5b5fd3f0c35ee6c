// The smart sync: the choice of days, the finalising rule, the window's start day, and whole
// runs against the loopback Oura API, the local REST server and the test database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "domains/health/oura/sync/rest_mode.h"
#include "domains/health/oura/sync/smart_start.h"
#include "domains/health/oura/sync/smart_sync.h"
#include "oura_sync_fixture.h"
#include "support/sync/mutex.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "testkit/db_outside.h"
#include "testkit/event_recorder.h"
#include "testkit/http_server.h"
#include "testkit/paged_listing.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using namespace std::chrono_literals;
using std::chrono::year;
using ::testing::StartsWith;

constexpr Date kToday = year(2024) / 3 / 10;

SyncStateRow row(Date d, Instant synced, bool final = false) {
  return {d, time::to_rfc3339(synced), final};
}

TEST(OuraSmartDays, ChosenByAgeAndFinalState) {
  const Instant now = time::start_of_day_utc(kToday) + 10h;
  const Date yesterday = year(2024) / 3 / 9;
  struct Case {
    std::vector<SyncStateRow> rows;
    std::optional<Date> rest_day;
    std::vector<Date> want;
  } cases[] = {
      {{row(yesterday, now), row(kToday, now - 899s)}, {}, {}},
      {{row(yesterday, now), row(kToday, now - 900s)}, {}, {kToday}},
      {{row(yesterday, now - 21599s), row(kToday, now)}, {}, {}},
      {{row(yesterday, now - 21600s), row(kToday, now)}, {}, {yesterday}},
      {{row(yesterday, now - 100h, true), row(kToday, now - 100h, true)}, {}, {}},
      {{row(yesterday, now), row(kToday, now + 1h)}, {}, {}},  // synced in the future
      {{row(yesterday, now), row(kToday, now)}, year(2024) / 3 / 1, {year(2024) / 3 / 1}},  // no row for R
      {{row(year(2024) / 3 / 1, now - 7199s, true), row(yesterday, now), row(kToday, now)}, year(2024) / 3 / 1, {}},
      {{row(year(2024) / 3 / 1, now - 7200s, true), row(yesterday, now - 21600s), row(kToday, now)},
       year(2024) / 3 / 1,
       {yesterday, year(2024) / 3 / 1}},
      {{row(yesterday, now), row(kToday, now)}, kToday, {kToday}},  // fresh, but R and not final
  };
  for (const auto& c : cases) {
    std::map<Date, SyncStateRow> rows;
    for (const auto& r : c.rows) rows[r.date] = r;
    EXPECT_EQ(choose_smart_sync_days(rows, yesterday, kToday, now, c.rest_day), c.want) << c.rows.front().synced_at;
  }
  // A synced_at that does not read counts as today 00:00 UTC.
  std::map<Date, SyncStateRow> odd{{kToday, {kToday, "yesterday-ish", false}}};
  EXPECT_TRUE(choose_smart_sync_days(odd, kToday, kToday, time::start_of_day_utc(kToday) + 899s, {}).empty());
  EXPECT_EQ(choose_smart_sync_days(odd, kToday, kToday, time::start_of_day_utc(kToday) + 900s, {}).size(), 1u);
}

TEST(OuraSmartDays, FinalOnlyWhenCompleteAndTwentyEightHoursOld) {
  const Date d = year(2024) / 3 / 9;
  EXPECT_FALSE(may_finalize(d, true, time::start_of_day_utc(kToday) + 4h - 1s));
  EXPECT_TRUE(may_finalize(d, true, time::start_of_day_utc(kToday) + 4h));
  EXPECT_FALSE(may_finalize(d, false, time::start_of_day_utc(kToday) + 100h));
}

TEST(OuraSmartStart, LookbackDays) {
  struct Case {
    std::optional<std::string> value;
    long long want;
  } cases[] = {{std::nullopt, 90}, {"", 90}, {"abc", 90}, {"+30", 30}, {"0", 0}, {"-5", -5},
               {"++3", 90},        {"99999999999999999999", 90}, {"7 ", 90}, {"9000000000", 366000}};
  for (const auto& c : cases) {
    env::ScopedOverride e("OURA_SYNC_LOOKBACK_DAYS", c.value);
    EXPECT_EQ(lookback_days(test::process_outside().setting()), c.want) << c.value.value_or("<unset>");
  }
}

// A look-back over more stored days than a capped service hands out at once: every
// stored day is seen, so none of them reads as missing.
TEST(OuraSmartStart, TheFirstMissingDayIsFoundBehindACapBelowThePageSize) {
  const Date first = year(2021) / 1 / 1;
  std::vector<std::string> rows;
  for (long i = 0; i < test::kCappedRows; ++i)
    rows.push_back(R"({"date":")" + time::format_date(time::add_days(first, i)) + R"("})");
  const Date last_stored = time::add_days(first, test::kCappedRows - 1);
  for (const auto& c : test::capped_listings()) {
    test::HttpServer server;
    server.on("GET", "/rest/v1/oura_data", test::paged_listing(rows, c.rules));
    const rest::RestClient rest(server.base_url(), "k", http::default_client());
    auto none = find_first_missing_day(rest, first, last_stored);
    ASSERT_THAT(none, IsOk()) << c.name;
    EXPECT_FALSE(*none) << c.name << ": " << time::format_date(**none);
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
    auto next = find_first_missing_day(rest, first, time::add_days(last_stored, 1));
    ASSERT_THAT(next, IsOk()) << c.name;
    EXPECT_EQ(*next, time::add_days(last_stored, 1)) << c.name;
  }
}

class OuraSmartSync : public OuraSyncTest {
 protected:
  Result<std::string> run(std::optional<std::string> mode) {
    const db::Outside outside = test::db_outside(test::process_outside().with_clock(clock_));
    return run_smart_oura_sync(mode, outside, [&outside](Date d) { return sync_oura_day_outcome(d, outside); });
  }
  std::size_t requests_to(const std::string& endpoint) { return oura_.server().requests_to(test::FakeOura::path(endpoint)).size(); }

  time::TestClock clock_{time::start_of_day_utc(kToday) + 12h};
  test::EventRecorder events_{"oura_data_updated"};
};

TEST_F(OuraSmartSync, RecentRunSyncsTheGapTwoDaysAtATimeAndFinalisesPastDays) {
  env::ScopedOverride lookback("OURA_SYNC_LOOKBACK_DAYS", "2");
  // No reply leaves before two days' fifteen requests each are in: two days run at once.
  oura_.server().hold_until(30);
  auto r = run(std::nullopt);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "Sync beendet: 3 neue Tage verarbeitet");
  EXPECT_EQ(oura_.server().request_count(), 45u);
  EXPECT_TRUE(oura_.server().hold_reached());
  EXPECT_EQ(oura_.server().max_in_flight(), 30);  // never a third day beside them
  EXPECT_EQ(events_.payloads(), std::vector<std::string>{R"({"imported":3,"mode":"recent","total_processed":3})"});
  EXPECT_EQ(sql("SELECT string_agg(date::text || '=' || day_finalized::text, ',' ORDER BY date) FROM oura_data"),
            "2024-03-08=true,2024-03-09=true,2024-03-10=false");

  // At once again: every day fresh or final.
  r = run("recent");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "Keine Updates erforderlich");
  EXPECT_EQ(events_.payloads().size(), 1u);
}

TEST_F(OuraSmartSync, IncompleteDaysAndRefusedFinalisingStayOpen) {
  env::ScopedOverride lookback("OURA_SYNC_LOOKBACK_DAYS", "1");
  oura_.force("daily_stress", 500);
  rest_->server().fail({.method = "PATCH", .status = 403, .body = "no"});
  auto r = run("FULL");  // not "full": a recent run
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "Sync beendet: 2 neue Tage verarbeitet");
  EXPECT_EQ(rest_requests("PATCH"), 0u);  // nothing complete to finalise
  EXPECT_EQ(events_.payloads(), std::vector<std::string>{R"({"imported":2,"mode":"recent","total_processed":2})"});

  oura_.server().clear_faults();
  clock_.advance(7h);
  r = run("recent");
  ASSERT_THAT(r, IsOk());
  // No day is final yet, so the window starts eight days back: 03-02 to 03-08 have no row and
  // 03-09 is old enough; each of the eight complete past days is refused by the database.
  EXPECT_EQ(*r, "Sync beendet: 8 neue Tage verarbeitet");
  EXPECT_EQ(rest_requests("PATCH"), 8u);
  EXPECT_EQ(sql("SELECT count(*) FROM oura_data WHERE day_finalized"), "0");
}

TEST_F(OuraSmartSync, FullRunProbesFromTheFixedDayInWindowsOf31Days) {
  clock_.set(time::start_of_day_utc(year(2023) / 2 / 12) + 12h);
  oura_.answer_data("daily_activity", "2023-02-03", R"({"day":"2023-02-10","steps":100},{"day":"2023-02-11"})");
  auto r = run("full");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "Sync beendet: 3 neue Tage verarbeitet");
  auto probes = oura_.server().requests_to(test::FakeOura::path("daily_activity"));
  ASSERT_GE(probes.size(), 2u);
  EXPECT_EQ(probes[0].raw_query, "start_date=2023-01-03&end_date=2023-02-02");
  EXPECT_EQ(probes[1].raw_query, "start_date=2023-02-03&end_date=2023-02-12");
  EXPECT_EQ(probes.size(), 5u);  // two probes, then one per synced day
  EXPECT_EQ(events_.payloads().back(), R"({"imported":3,"mode":"full","total_processed":3})");

  clock_.set(time::start_of_day_utc(year(2023) / 3 / 10));
  oura_.answer_data("daily_activity", "2023-02-03", "");
  oura_.server().clear_requests();
  r = run("full");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Oura lieferte gar keine Activity-Daten");
  EXPECT_EQ(requests_to("daily_activity"), 3u);
}

// A probe window that could not be read is no empty window: the full run fails and names it,
// rather than start after it and pass over the days it holds as if the account had none.
TEST_F(OuraSmartSync, FullRunEndsAtAProbeWindowThatCouldNotBeRead) {
  env::ScopedOverride limit("HALVO_OURA_TIMEOUT_MS", "3000");
  const std::string held = "Activity-Probe 2024-01-10 bis 2024-02-09 fehlgeschlagen: ";
  struct Case {
    const char* what;
    std::function<void(test::FakeOura&)> arrange;
    std::string want;  // the error, or its start when `prefix`
    bool prefix;
    std::size_t probes;
  } cases[] = {
      {"429 on the window holding the first day",
       [](test::FakeOura& o) {
         test::Reply busy{.status = 429, .body = std::string(test::FakeOura::kRateLimitBody)};
         busy.headers = {{"Retry-After", "30"}};
         o.reply_from("daily_activity", "2024-01-10", busy);
       },
       held + "Oura lehnte die Abfrage ab: 429 Too Many Requests (Retry-After: 30)", false, 13},
      {"that window stalled past the time limit",
       [](test::FakeOura& o) {
         // Far beyond the client's limit; the server's stop ends the wait.
         o.reply_from("daily_activity", "2024-01-10", test::Reply{.delay = std::chrono::minutes(10)});
       },
       held + "die Abfrage kam nicht an (HTTP Fehler: error sending request for url (", true, 13},
      {"that window's reply no JSON", [](test::FakeOura& o) { o.answer("daily_activity", "2024-01-10", "{data"); },
       held + "die Antwort war unlesbar (JSON Parsing Fehler: ", true, 13},
      {"every window refused",
       [](test::FakeOura& o) { o.refuse("daily_activity", 429, std::string(test::FakeOura::kRateLimitBody)); },
       "Activity-Probe 2023-01-03 bis 2023-02-02 fehlgeschlagen: Oura lehnte die Abfrage ab: 429 Too Many Requests",
       false, 1},
      {"a token the service refuses", [](test::FakeOura& o) { o.refuse("*", 401, R"({"detail":"unauthorized"})"); },
       "Activity-Probe 2023-01-03 bis 2023-02-02 fehlgeschlagen: Oura lehnte die Abfrage ab: 401 Unauthorized", false,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeOura oura;  // the fixture's token
    env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
    // Data from today - 40 on; the window after it has data of its own.
    oura.answer_data("daily_activity", "2024-01-10", R"({"day":"2024-01-30"})");
    oura.answer_data("daily_activity", "2024-02-10", R"({"day":"2024-02-10"})");
    c.arrange(oura);
    auto r = run("full");
    ASSERT_FALSE(r) << *r;
    if (c.prefix)
      EXPECT_THAT(r, HasError(StartsWith(c.want)));
    else
      EXPECT_EQ(r.error().text(), c.want);
    const auto probes = oura.server().requests_to(test::FakeOura::path("daily_activity"));
    EXPECT_EQ(probes.size(), c.probes);  // none after the one that failed, and no day synced
    EXPECT_EQ(oura.server().request_count(), c.probes);
    EXPECT_TRUE(events_.payloads().empty());
    EXPECT_EQ(sql("SELECT count(*) FROM oura_data"), "0");
  }

  // Read, that window starts the run.
  test::FakeOura oura;
  env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
  oura.answer_data("daily_activity", "2024-01-10", R"({"day":"2024-01-30"})");
  clock_.set(time::start_of_day_utc(year(2024) / 2 / 1) + 12h);  // today - 2: three days to sync
  auto r = run("full");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "Sync beendet: 3 neue Tage verarbeitet");
}

TEST_F(OuraSmartSync, OpenRestModePeriodIsRefreshedAndSyncedAgain) {
  env::ScopedOverride lookback("OURA_SYNC_LOOKBACK_DAYS", "0");
  exec("INSERT INTO oura_data (date, rest_mode, day_finalized) VALUES "
       "('2024-03-01', '{\"id\":\"old\"}', true), "
       "('2024-03-05', '{\"id\":\"open\",\"end_time\":null}', true), "
       "('2024-03-10', NULL, false)");
  oura_.answer_data("rest_mode", "2024-03-05",
                    R"({"id":"p1","start_day":"2024-03-05","start_time":"x","end_time":"2024-03-07T08:00:00Z"})");
  oura_.answer_data("rest_mode_period", "2024-03-05", R"({"id":"p1","start_day":"2024-03-05","start_time":"x"})");
  auto r = run("recent");
  ASSERT_THAT(r, IsOk());
  auto refresh = oura_.server().requests_to(test::FakeOura::path("rest_mode"));
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].raw_query, "start_date=2024-03-05&end_date=2024-03-10");
  // The window starts a day before the last final day (03-04); the rows written by the
  // database's clock are fresh, the days without rows and the reopened rest-mode day are synced.
  EXPECT_EQ(*r, "Sync beendet: 6 neue Tage verarbeitet");
  EXPECT_EQ(events_.payloads().back(), R"({"imported":6,"mode":"recent","total_processed":6})");
  EXPECT_EQ(sql("SELECT rest_mode->>'id' FROM oura_data WHERE date = '2024-03-05'"), "p1");
  EXPECT_EQ(sql("SELECT day_finalized::text FROM oura_data WHERE date = '2024-03-05'"), "true");  // finalised anew
}

TEST_F(OuraSmartSync, RestModeFailuresEndTheRun) {
  exec("INSERT INTO oura_data (date, rest_mode) VALUES ('2024-03-05', '{\"id\":\"open\"}')");
  oura_.answer_data("rest_mode", "",
                    R"({"start_day":"2024-03-06"},{"id":"no-start"},{"start_day":"2024-03-08"})");
  auto r = run("recent");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "start_day missing");
  EXPECT_EQ(sql("SELECT string_agg(date::text, ',' ORDER BY date) FROM oura_data"), "2024-03-05,2024-03-06");

  oura_.answer("rest_mode", "", "not json");
  r = run("recent");
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("error decoding response body: ")));
  EXPECT_TRUE(events_.payloads().empty());
}

TEST_F(OuraSmartSync, NeverMoreThanFourDaysAtOnceInAFullRunAndTwoInARecentOne) {
  clock_.set(time::start_of_day_utc(year(2023) / 2 / 11) + 12h);
  oura_.answer_data("daily_activity", "2023-01-03", R"({"day":"2023-01-03"})");
  env::ScopedOverride lookback("OURA_SYNC_LOOKBACK_DAYS", "9");
  const Date failing = year(2023) / 2 / 10;
  // A runner that saves nothing: it notes how many days run at once, and yesterday fails. The
  // first days wait until `gather` of them are running (a generous limit only bounds a hang),
  // so the most seen at once does not depend on how fast the machine starts them.
  struct Seen {
    explicit Seen(int n) : gather(n) {}
    const int gather;
    std::atomic<int> running{0}, most{0};
    sync::Mutex m;
    sync::CondVar all_in;
    int arrived HALVO_GUARDED_BY(m) = 0;
    bool gathered HALVO_GUARDED_BY(m) = false;
    std::vector<Date> days HALVO_GUARDED_BY(m);

    bool was_gathered() {
      sync::Lock lock(m);
      return gathered;
    }
    std::size_t days_run() {
      sync::Lock lock(m);
      return days.size();
    }
  };
  auto runner = [&](Seen& seen) {
    return [&](Date d) -> Result<DaySyncOutcome> {
      int now = ++seen.running;
      for (int top = seen.most; now > top && !seen.most.compare_exchange_weak(top, now);) {
      }
      {
        sync::Lock lock(seen.m);
        if (++seen.arrived == seen.gather) {
          seen.gathered = true;
          seen.all_in.notify_all();
        }
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (seen.arrived < seen.gather && seen.all_in.wait_until(lock, until) != std::cv_status::timeout) {
        }
      }
      --seen.running;
      sync::Lock lock(seen.m);
      seen.days.push_back(d);
      if (d == failing) return fail("day failed");
      DailyOuraRecord saved;
      saved.date = d;
      return DaySyncOutcome{SyncStatus::new_entry_saved(saved), 0};
    };
  };
  Seen full(4);
  auto r = run_smart_oura_sync("full", test::db_outside(test::process_outside().with_clock(clock_)), runner(full));
  ASSERT_THAT(r, IsOk());
  EXPECT_TRUE(full.was_gathered());
  EXPECT_EQ(full.most, 4);
  EXPECT_EQ(full.days_run(), 40u);
  EXPECT_EQ(*r, "Sync beendet: 39 neue Tage verarbeitet");
  EXPECT_EQ(events_.payloads().back(), R"({"imported":39,"mode":"full","total_processed":40})");
  EXPECT_EQ(rest_requests("PATCH"), 38u);  // every saved day but today

  Seen recent(2);
  r = run_smart_oura_sync("recent", test::db_outside(test::process_outside().with_clock(clock_)), runner(recent));
  ASSERT_THAT(r, IsOk());
  EXPECT_TRUE(recent.was_gathered());
  EXPECT_EQ(recent.most, 2);
  EXPECT_EQ(recent.days_run(), 10u);
  EXPECT_EQ(events_.payloads().back(), R"({"imported":9,"mode":"recent","total_processed":10})");
}

// A day whose sleep the service refused stays open behind the days finalised after it: a recent
// run takes it up again once its row is six hours old, as it takes a day without a row.
TEST_F(OuraSmartSync, APartialDayBehindTheNewestFinalDayIsCompletedByARecentRun) {
  env::ScopedOverride lookback("OURA_SYNC_LOOKBACK_DAYS", "7");
  const Date partial = year(2024) / 3 / 5;
  auto partial_row = [this] {
    return sql("SELECT (sleep IS NULL)::text || ',' || day_finalized::text FROM oura_data WHERE date = '2024-03-05'");
  };
  oura_.answer_data("daily_sleep", "2024-03-05", R"({"id":"s5","day":"2024-03-05","score":70})");
  oura_.force("daily_sleep", 429, std::string(test::FakeOura::kRateLimitBody));
  auto stored = sync_oura_day_outcome(partial, test::process_outside().with_clock(clock_));
  ASSERT_THAT(stored, IsOk());
  EXPECT_EQ(stored->failed_members, 1u);
  EXPECT_EQ(partial_row(), "true,false");
  oura_.server().clear_faults();
  // Every other day of the look-back stored and, but today, final.
  exec("INSERT INTO oura_data (date, synced_at, day_finalized) "
       "SELECT d::date, '2024-03-10T12:00:00Z', d::date < '2024-03-10' "
       "FROM generate_series('2024-03-03'::date, '2024-03-10', '1 day') d WHERE d::date <> '2024-03-05'");

  struct Step {
    std::chrono::hours later;  // since the partial day was stored
    std::size_t sleep_asked;   // requests for the daily sleep, the day's own among them or not
    const char* partial_row;   // sleep stored, final
  } steps[] = {
      {5h, 1, "true,false"},   // fresh: today alone
      {7h, 2, "false,true"},   // six hours old: taken up, completed and finalised
      {9h, 1, "false,true"},   // final now: today alone again
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.later.count());
    clock_.set(time::start_of_day_utc(kToday) + 12h + step.later);
    oura_.server().clear_requests();
    auto r = run("recent");
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(requests_to("daily_sleep"), step.sleep_asked);
    EXPECT_EQ(partial_row(), step.partial_row);
  }
  EXPECT_EQ(sql("SELECT sleep->>'id' FROM oura_data WHERE date = '2024-03-05'"), "s5");
  EXPECT_EQ(sql("SELECT count(*) FROM oura_data WHERE day_finalized"), "7");
}

// A recent run's start day from the stored days: the look-back's days, the newest final day and
// the first stale day before it, each question one request however many stored rows its filter
// selects (the service counts those, not the one row asked for).
TEST_F(OuraSmartSync, TheStartDayTakesOneRequestForEachQuestionOfTheStoredDays) {
  env::ScopedOverride lookback("OURA_SYNC_LOOKBACK_DAYS", "7");
  exec("INSERT INTO oura_data (date, synced_at, day_finalized) VALUES "
       "('2024-03-03', '2024-03-01T00:00:00Z', true), ('2024-03-04', '2024-03-01T00:00:00Z', false), "
       "('2024-03-05', '2024-03-01T00:00:00Z', false), ('2024-03-06', '2024-03-07T00:00:00Z', true), "
       "('2024-03-07', '2024-03-08T00:00:00Z', true), ('2024-03-08', '2024-03-09T00:00:00Z', true), "
       "('2024-03-09', '2024-03-10T12:00:00Z', false), ('2024-03-10', '2024-03-10T12:00:00Z', false)");
  const Outside outside = test::process_outside().with_clock(clock_);
  auto target = rest_client_from_settings(outside, "SUPABASE_URL fehlt", "SUPABASE_KEY fehlt");
  ASSERT_THAT(target, IsOk());
  rest_->server().clear_requests();
  auto start = choose_smart_sync_start("t", kToday, clock_.now(), false, *target, outside);
  ASSERT_THAT(start, IsOk());
  EXPECT_EQ(time::format_date(*start), "2024-03-04") << "the first stale day before the newest final one";
  EXPECT_EQ(rest_requests("GET"), 3u);
  EXPECT_EQ(oura_.server().request_count(), 0u);
}

TEST_F(OuraSmartSync, MissingTokenOrSettings) {
  remove_token();
  EXPECT_EQ(run("recent").error().text(), "Kein Oura-Token im Store");
  set_token("t");
  env::ScopedOverride no_url("SUPABASE_URL", std::nullopt);
  EXPECT_EQ(run("recent").error().text(), "SUPABASE_URL environment variable not set");
  EXPECT_EQ(oura_.server().request_count(), 0u);
}

}  // namespace
}  // namespace halvo::oura
