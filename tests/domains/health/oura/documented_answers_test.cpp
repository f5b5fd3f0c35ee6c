// The day sync against answers shaped as the Oura API v2 reference documents them: the kinds
// of sleep and session under `type`, extra keys the records do not name, null samples in every
// sample series, the heart-rate endpoint asked by instants, listings over several pages with
// `next_token`, and refusals (401, 429 with Retry-After).
#include <gtest/gtest.h>

#include "domains/health/oura/sync/day_sync.h"
#include "domains/health/oura/sync/rest_mode.h"
#include "oura_sync_fixture.h"
#include "support/time/calendar.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using namespace std::chrono_literals;
using std::chrono::year;

// One sleep period as the sleep listing documents it: `type`, keys the record does not hold
// (`ring_id`, `sleep_analysis_reason`, `sleep_phase_30_sec`, `app_sleep_phase_5_min`,
// `sleep_regularity`), nulls among the samples and the contributors.
constexpr std::string_view kSleepPage = R"({"data":[{"id":"8f9a5221-639e-4a85-81cb-4065ef23f979",
"average_breath":15.125,"average_heart_rate":49.875,"average_hrv":66,"awake_time":2490,
"bedtime_end":"2024-03-01T07:12:19+01:00","bedtime_start":"2024-02-29T23:09:49+01:00","day":"2024-03-01",
"deep_sleep_duration":6540,"efficiency":89,
"heart_rate":{"interval":300.0,"items":[null,53.0,51.0,null,50.0],"timestamp":"2024-02-29T23:09:49.000+01:00"},
"hrv":{"interval":300.0,"items":[null,62.0,null,75.0],"timestamp":"2024-02-29T23:09:49.000+01:00"},
"latency":480,"light_sleep_duration":13620,"low_battery_alert":false,"lowest_heart_rate":46,
"movement_30_sec":"1143222134","period":0,
"readiness":{"contributors":{"activity_balance":null,"body_temperature":100,"hrv_balance":null,
"previous_day_activity":null,"previous_night":null,"recovery_index":null,"resting_heart_rate":null,
"sleep_balance":null,"sleep_regularity":null},"score":null,"temperature_deviation":-0.06,
"temperature_trend_deviation":null},
"readiness_score_delta":null,"rem_sleep_duration":6330,"restless_periods":191,"sleep_algorithm_version":"v2",
"sleep_analysis_reason":"foreground_sleep_analysis","sleep_phase_30_sec":"444423323441114",
"sleep_phase_5_min":"4444233234","sleep_score_delta":null,"time_in_bed":28950,"total_sleep_duration":26490,
"type":"long_sleep","ring_id":null,"app_sleep_phase_5_min":null}],"next_token":null})";

// The kind of session comes under `type`, while the stored record is read back under
// `session_type`. The gap sits last in `motion_count`, so a reader that drops trailing nulls would
// store two samples instead of three.
constexpr std::string_view kSessionPage = R"({"data":[{"id":"2-5daccc095220cc5493a4e9c2b681ca941e",
"day":"2024-03-01","start_datetime":"2024-03-01T12:03:00+01:00","end_datetime":"2024-03-01T12:13:00+01:00",
"type":"meditation","heart_rate":{"interval":5.0,"items":[61.0,null,59.5],"timestamp":"2024-03-01T12:03:00.000+01:00"},
"heart_rate_variability":null,"mood":"good",
"motion_count":{"interval":5.0,"items":[0.0,1.0,null],"timestamp":"2024-03-01T12:03:00.000+01:00"}}],"next_token":null})";

// A daily activity whose MET samples have gaps.
constexpr std::string_view kActivityPage = R"({"data":[{"id":"6a1e8c14-2a9e-4d5e-9d5c-2f0c1a4b7e21",
"class_5_min":"0000011112223334","score":82,"active_calories":512,"average_met_minutes":1.5625,
"contributors":{"meet_daily_targets":43,"move_every_hour":100,"recovery_time":100,"stay_active":98,
"training_frequency":71,"training_volume":98},"equivalent_walking_distance":9120,"high_activity_met_minutes":0,
"high_activity_time":0,"inactivity_alerts":0,"low_activity_met_minutes":117,"low_activity_time":10020,
"medium_activity_met_minutes":135,"medium_activity_time":1500,
"met":{"interval":60.0,"items":[null,0.9,1.1,null,3.5],"timestamp":"2024-03-01T04:00:00.000+01:00"},
"meters_to_target":1800,"non_wear_time":2040,"resting_time":27240,"sedentary_met_minutes":10,
"sedentary_time":45420,"steps":9382,"target_calories":500,"target_meters":9000,"total_calories":2534,
"day":"2024-03-01","timestamp":"2024-03-01T04:00:00+01:00"}],"next_token":null})";

// Periods the user set aside come first: a falsely detected sleep of the evening before that the
// user rejected ("rest") and one the user deleted, then the night.
constexpr std::string_view kRejectedPeriods = R"({"id":"rest-1","bedtime_start":"2024-02-29T20:05:00+01:00",
"bedtime_end":"2024-02-29T20:41:00+01:00","day":"2024-03-01","total_sleep_duration":1800,"time_in_bed":2160,
"type":"rest"},{"id":"deleted-1","bedtime_start":"2024-02-29T21:30:00+01:00","bedtime_end":"2024-02-29T22:02:00+01:00",
"day":"2024-03-01","total_sleep_duration":1500,"type":"deleted"})";
// The night starts on 29 February but belongs to `day` 2024-03-01. That is why the sleep listing
// is expected to be asked from the day before the synced one.
constexpr std::string_view kNight = R"({"id":"night-1","bedtime_start":"2024-02-29T23:09:49+01:00",
"bedtime_end":"2024-03-01T07:12:19+01:00","day":"2024-03-01","total_sleep_duration":26490,"type":"long_sleep"})";
// The nap starts in the afternoon after the night and has a `total_sleep_duration` of 0, so
// neither its late start nor its zero length may rule it out.
constexpr std::string_view kLateNap = R"({"id":"nap-1","bedtime_start":"2024-03-01T15:10:00+01:00",
"bedtime_end":"2024-03-01T15:40:00+01:00","day":"2024-03-01","total_sleep_duration":0,"type":"late_nap"})";

// Heart-rate samples of the day asked, and of the window the service takes when it is asked
// none (the latest samples).
constexpr std::string_view kHeartRateOfTheDay = R"({"data":[
{"bpm":57,"source":"awake","timestamp":"2024-03-01T00:02:11+00:00","timestamp_unix":1709251331000},
{"bpm":55,"source":"rest","timestamp":"2024-03-01T00:07:11+00:00","timestamp_unix":1709251631000}],"next_token":null})";
// This sample lies eight days after the synced day and its source is neither awake nor rest, so a
// sync that asked without a start could not arrive at the expected averages.
constexpr std::string_view kHeartRateLatest = R"({"data":[
{"bpm":71,"source":"live","timestamp":"2024-03-09T21:00:00+00:00","timestamp_unix":1710018000000}],"next_token":null})";

// A token of the kind the service hands out, with the characters a query must escape.
constexpr std::string_view kToken = "eyJvZmZzZXQiOjF9+a/b==";

// `records` is the inside of the data list: zero or more JSON objects already joined by commas,
// without brackets. An empty `next_token` becomes a JSON null and so marks the last page.
std::string page(std::string_view records, std::string_view next_token) {
  // The token goes between quotes as it stands, so it must not hold a quote or a backslash. For
  // example, records {"id":"r1"} with the token p2 give {"data":[{"id":"r1"}],"next_token":"p2"}.
  return std::string(R"({"data":[)") + std::string(records) + R"(],"next_token":)" +
         (next_token.empty() ? std::string("null") : "\"" + std::string(next_token) + "\"") + "}";
}

// One row of the table below: what the fake service answers, what the database holds beforehand,
// and what must be seen afterwards. Optional strings are empty rather than null, because the test
// looks at their first character.
struct ServedDay {
  const char* what;
  void (*serve)(test::FakeOura&);
  const char* before;  // a statement run before the sync (a stored row of the day), or ""
  // What the sync of 2024-03-01 leaves: `sql` read from the stored row gives `want`, or, when
  // `sql` is empty, the sync fails with `want`.
  const char* sql;
  // Compared as exact text. For a query this is the value as PostgreSQL prints it: a true boolean
  // is "t", and a jsonb array has a space after each comma.
  const char* want;
  // The raw queries one endpoint received, in order, joined by " | " ("" to skip).
  const char* endpoint;
  // Percent escapes stay as sent, so the expected text must hold %2B and not a plus sign.
  const char* queries;
};

// The end is the day after the synced one. The refusal cases expect this query exactly once, so a
// sync that repeated a refused request would fail them by sending a second one.
constexpr const char* kDayQuery = "start_date=2024-03-01&end_date=2024-03-02";
// The id "old" tells the stored workouts from the fetched ones, whose ids begin with "new".
// Reading "old" after the sync means the column was not overwritten.
constexpr const char* kStoredWorkout =
    R"(INSERT INTO oura_data (date, workout) VALUES ('2024-03-01', '[{"id":"old","activity":"running"}]'))";

// The lambdas capture nothing, which lets them convert to the plain function pointer in `serve`.
// Anything a case needs must therefore be a constant or be built inside the lambda.
const ServedDay kServedDays[] = {
    {"the kind of sleep under type", [](test::FakeOura& o) { o.answer("sleep", "", std::string(kSleepPage)); }, "",
     "SELECT (full_sleep->>'sleep_type') || ' ' || (full_sleep->'heart_rate'->>'items') FROM oura_data",
     "long_sleep [null, 53.0, 51.0, null, 50.0]", "sleep", "start_date=2024-02-29&end_date=2024-03-01"},
    {"a rejected and a deleted period before the night",
     [](test::FakeOura& o) {
       // The night is third in the list. Taking the first record without looking at its `type`
       // would store rest-1 instead of night-1.
       o.answer("sleep", "", page(std::string(kRejectedPeriods) + "," + std::string(kNight), ""));
     },
     "", "SELECT (full_sleep->>'id') || ' ' || (full_sleep->>'sleep_type') FROM oura_data", "night-1 long_sleep",
     "", ""},
    {"only periods the user set aside leave no night",
     [](test::FakeOura& o) { o.answer("sleep", "", page(kRejectedPeriods, "")); }, "",
     "SELECT full_sleep IS NULL FROM oura_data", "t", "", ""},
    {"any other kind still counts by its start, a nap before the night too",
     [](test::FakeOura& o) {
       // The two set-aside periods are skipped and the nap is stored although the night follows it
       // in the list. Only "rest" and "deleted" are shown to be passed over here, not short or
       // late periods.
       o.answer("sleep", "",
                page(std::string(kRejectedPeriods) + "," + std::string(kLateNap) + "," + std::string(kNight), ""));
     },
     "", "SELECT full_sleep->>'id' FROM oura_data", "nap-1", "", ""},
    {"the kind of session under type", [](test::FakeOura& o) { o.answer("session", "", std::string(kSessionPage)); },
     "", "SELECT (session->0->>'session_type') || ' ' || (session->0->'motion_count'->>'items') FROM oura_data",
     "meditation [0.0, 1.0, null]", "", ""},
    {"null MET samples", [](test::FakeOura& o) { o.answer("daily_activity", "", std::string(kActivityPage)); }, "",
     "SELECT (activity->>'steps') || ' ' || (activity->'met'->>'items') FROM oura_data",
     "9382 [null, 0.9, 1.1, null, 3.5]", "", ""},
    {"null MET samples replace the stored activity",
     [](test::FakeOura& o) { o.answer("daily_activity", "", std::string(kActivityPage)); },
     R"(INSERT INTO oura_data (date, activity) VALUES ('2024-03-01', '{"id":"old","steps":100}'))",
     "SELECT activity->>'id' FROM oura_data",
     "6a1e8c14-2a9e-4d5e-9d5c-2f0c1a4b7e21", "", ""},
    {"heart rate of the day asked",
     [](test::FakeOura& o) {
       // The fake falls back to this answer when no entry matches the date of `start_datetime`,
       // which includes a request that sends only `start_date`.
       o.answer("heartrate", "", std::string(kHeartRateLatest));
       // An entry for the exact date wins over the one registered for "", so the order of these
       // two calls does not matter.
       o.answer("heartrate", "2024-03-01", std::string(kHeartRateOfTheDay));
     },
     "", "SELECT heartrate::text FROM oura_data", R"({"average_rest_bpm": 57.0, "average_awake_bpm": 57.0})",
     "heartrate", "start_datetime=2024-03-01T00%3A00%3A00%2B00%3A00&end_datetime=2024-03-02T00%3A00%3A00%2B00%3A00"},
    {"workouts over two pages",
     [](test::FakeOura& o) {
       // The token holds a plus, a slash and equals signs. The fake looks up the second page by
       // the decoded token, so w2 is found only if the query carried them as %2B, %2F and %3D.
       o.answer("workout", "", page(R"({"id":"w1","activity":"walking","day":"2024-03-01"})", kToken));
       o.answer_page("workout", std::string(kToken),
                     page(R"({"id":"w2","activity":"cycling","day":"2024-03-01","label":null})", ""));
     },
     "", "SELECT string_agg(w->>'id', ',') FROM oura_data, jsonb_array_elements(workout) w", "w1,w2", "workout",
     "start_date=2024-03-01&end_date=2024-03-02 | start_date=2024-03-01&end_date=2024-03-02&next_token="
     "eyJvZmZzZXQiOjF9%2Ba%2Fb%3D%3D"},
    {"the first kept readiness on the second page",
     [](test::FakeOura& o) {
       // A readiness with a null score is not kept, and this page holds nothing else. The sync has
       // to go on to page p2 instead of taking the first page as the whole answer.
       o.answer("daily_readiness", "", page(R"({"id":"r0","day":"2024-03-01","score":null})", "p2"));
       o.answer_page("daily_readiness", "p2", page(R"({"id":"r1","day":"2024-03-01","score":77})", ""));
     },
     "", "SELECT readiness->>'id' FROM oura_data", "r1", "", ""},
    {"a failing later page keeps the stored workouts",
     [](test::FakeOura& o) {
       // The first page reads well, yet its record must not be stored: a listing counts only when
       // every page arrived. The sync as a whole still succeeds, since this case reads the row
       // rather than an error.
       o.answer("workout", "", page(R"({"id":"new","activity":"walking"})", "gone"));  // no such page: 400
     },
     kStoredWorkout, "SELECT workout->0->>'id' FROM oura_data", "old", "workout",
     "start_date=2024-03-01&end_date=2024-03-02 | start_date=2024-03-01&end_date=2024-03-02&next_token=gone"},
    {"a token that comes again keeps the stored workouts",
     [](test::FakeOura& o) {
       // The second page names the token that fetched it. Without a check for repeated tokens the
       // sync would ask for that page again and again; here the listing is given up and neither
       // "new" nor "newer" is stored.
       o.answer("workout", "", page(R"({"id":"new","activity":"walking"})", "again"));
       o.answer_page("workout", "again", page(R"({"id":"newer","activity":"walking"})", "again"));
     },
     kStoredWorkout, "SELECT workout->0->>'id' FROM oura_data", "old", "", ""},
    {"an expired token",
     [](test::FakeOura& o) {
       // With "*" every endpoint is refused, so nothing is left to store and the sync itself
       // fails. The message is built from the status, not from the `detail` in the body.
       o.refuse("*", 401, R"({"detail":"The access token is expired, malformed or revoked."})");
     },
     "", "", "Oura-Abruf fehlgeschlagen: Oura antwortete 401 Unauthorized", "daily_sleep", kDayQuery},
    {"the rate limit",
     [](test::FakeOura& o) {
       // The header is repeated in the message in brackets, so the caller learns how long to wait.
       o.refuse("*", 429, R"({"detail":"Request Rate Limit Exceeded."})", {{"Retry-After", "300"}});
     },
     "", "", "Oura-Abruf fehlgeschlagen: Oura antwortete 429 Too Many Requests (Retry-After: 300)", "daily_sleep",
     kDayQuery},
    {"refusals of two kinds, a reply that does not read and one that never came",
     [](test::FakeOura& o) {
       // The fake looks for a refusal under the endpoint's own name before "*", so the two calls
       // below replace this 401 for their endpoints. However many endpoints got it, the message
       // names each kind of refusal once.
       o.refuse("*", 401, "{}");
       o.refuse("vO2_max", 429, "{}", {{"Retry-After", "60"}});
       // Status 200 with a body that is not JSON counts as an unreadable answer, separate from the
       // refusals and from the request that got no answer.
       o.refuse("daily_stress", 200, "<html>maintenance</html>");
       // Its reply breaks off inside the body: no answer reaches the sync.
       o.server().fail({.method = "GET", .path = test::FakeOura::path("workout"), .truncate_body = true});
     },
     "", "",
     "Oura-Abruf fehlgeschlagen: Oura antwortete 401 Unauthorized, 429 Too Many Requests (Retry-After: 60); "
     "1 Antwort war unlesbar; 1 der 15 Abfragen kam nicht an",
     "", ""},
};

class OuraDocumentedAnswers : public OuraSyncTest {
 protected:
  // Noon on 10 March 2024 UTC, nine days after the synced day. A fixed clock keeps the result
  // independent of the day the tests run.
  time::TestClock clock_{time::start_of_day_utc(year(2024) / 3 / 10) + 12h};
};

TEST_F(OuraDocumentedAnswers, DaySyncReadsThemAsTheServiceMeansThem) {
  for (const ServedDay& c : kServedDays) {
    SCOPED_TRACE(c.what);
    // The queries in the table read `oura_data` without a WHERE clause, so a row left by an
    // earlier case would mix into the next result.
    exec("TRUNCATE oura_data");
    if (*c.before) exec(c.before);
    // A new server for each case starts with no answers, no refusals and an empty request log. The
    // override is declared after it and so is undone first, before the address it names stops
    // answering.
    test::FakeOura oura;
    env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
    c.serve(oura);
    auto r = sync_oura_day_outcome(year(2024) / 3 / 1, test::process_outside().with_clock(clock_));
    if (*c.sql) {
      // A failed ASSERT leaves the whole test, so the remaining cases do not run. The EXPECT lines
      // only record a failure and let the loop go on.
      ASSERT_THAT(r, IsOk());
      EXPECT_EQ(sql(c.sql), c.want);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.want);
    }
    if (*c.endpoint) {
      std::string queries;
      // Only one endpoint's requests are joined, so the order in which the sync asks its different
      // endpoints has no effect. Pages of one listing do keep their order, because a page can be
      // asked only after the one that names it.
      for (const auto& q : oura.server().requests_to(test::FakeOura::path(c.endpoint)))
        queries += (queries.empty() ? "" : " | ") + q.raw_query;
      EXPECT_EQ(queries, c.queries);
    }
  }
}


// Drives the paging alone, with no server: each reply is handed to `take`, which gives the next
// request, nothing when the listing ends, or an error. A missing, null or empty token ends it; a
// token of another type is an error.
TEST(OuraPages, EachPageNamesTheNextOrEnds) {
  struct Case {
    const char* page;
    const char* want;  // "last", "next <url tail>" or "error <text>"
  } cases[] = {
      {R"({"data":[1]})", "last"},
      {R"({"data":[1],"next_token":null})", "last"},
      {R"({"data":[],"next_token":""})", "last"},
      {R"({"data":[1],"next_token":"a b+c"})", "next &next_token=a%20b%2Bc"},
      {R"({"data":[1],"next_token":5})", "error invalid type: integer `5`, expected a string as next_token"},
      {R"({"data":{"id":1},"next_token":"x"})", "error reply without a data list"},
      {R"([1])", "error reply without a data list"},
  };
  const auto first = http::Request::get("http://oura/v2/usercollection/workout?start_date=2024-03-01");
  for (const auto& c : cases) {
    OuraPages pages(first);
    auto next = pages.take(*json::parse(c.page));
    // Two levels are told apart: a failed result is an error, a result holding an empty optional
    // is the last page. Otherwise the next URL must extend the first, and cutting off the first
    // leaves, for the token "a b+c", &next_token=a%20b%2Bc.
    std::string got = !next ? "error " + next.error().text()
                      : !*next ? std::string("last")
                               : "next " + (*next)->url.substr(first.url.size());
    EXPECT_EQ(got, c.want) << c.page;
  }

  // Records of every page in page order; a token that comes again, and paging past the
  // limit, end the listing.
  OuraPages pages(first);
  ASSERT_TRUE(pages.take(*json::parse(R"({"data":[1,2],"next_token":"a"})")));
  ASSERT_TRUE(pages.take(*json::parse(R"({"data":[3],"next_token":"b"})")));
  // The third page names "a", which the first page already named. Comparing only with the token
  // just before, "b", would miss this longer loop.
  auto again = pages.take(*json::parse(R"({"data":[4],"next_token":"a"})"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "Paging stopped: next_token `a` came before");
  // The 4 is there although its page was the one that failed: records are collected before the
  // token is judged.
  EXPECT_EQ(pages.take_records().dump(), "[1,2,3,4]");

  OuraPages endless(first);
  Result<std::optional<http::Request>> next;
  int taken = 0;
  // The tokens t0, t1 and so on never repeat, so only the page limit can end this. The bound of
  // twice the limit keeps the test from running forever if the limit stops working.
  for (; taken < 2 * kOuraPageLimit; ++taken) {
    next = endless.take(json::Value{{"data", json::Value::array()}, {"next_token", "t" + std::to_string(taken)}});
    if (!next) break;
  }
  // The failing call is not counted in `taken`. With a limit of 100, the tokens t0 to t98 are
  // accepted and the hundredth page, which names t99, is refused, leaving `taken` at 99.
  EXPECT_EQ(taken + 1, kOuraPageLimit);
  EXPECT_EQ(next.error().text(), "Paging stopped: more than 100 pages");
}

// A refusal on the first page gives an empty list and no error, while a refusal on a later page
// gives an error. Callers therefore cannot tell a refused first page from a range without periods.
TEST(OuraRestModePages, EveryPageOrTheFailure) {
  struct Case {
    const char* what;
    void (*serve)(test::FakeOura&);
    const char* want;  // the ids of the periods, or "error <text>"
  } cases[] = {
      {"two pages",
       [](test::FakeOura& o) {
         o.answer("rest_mode", "", page(R"({"id":"p1","start_day":"2024-03-06"})", kToken));
         // Stored under the raw token, so p2 shows up only when the rest-mode listing escapes its
         // token as well.
         o.answer_page("rest_mode", std::string(kToken), page(R"({"id":"p2","start_day":"2024-03-08"})", ""));
       },
       "p1,p2"},
      {"a refused first page", [](test::FakeOura& o) { o.refuse("rest_mode", 401, R"({"detail":"expired"})"); }, ""},
      {"a refused later page",
       [](test::FakeOura& o) { o.answer("rest_mode", "", page(R"({"id":"p1","start_day":"2024-03-06"})", "gone")); },
       "error Fehlerhafte Antwort: 400 Bad Request"},
  };
  for (const auto& c : cases) {
    test::FakeOura oura;
    env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
    c.serve(oura);
    auto periods = fetch_rest_mode_periods(oura.token(), year(2024) / 3 / 5, year(2024) / 3 / 10, test::process_outside());
    std::string got;
    if (!periods) {
      got = "error " + periods.error().text();
    } else {
      for (const auto& p : *periods) got += (got.empty() ? "" : ",") + p["id"].get<std::string>();
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace
}  // namespace halvo::oura
