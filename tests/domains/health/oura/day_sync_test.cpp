// The day sync against the loopback Oura API and the local REST server: the fifteen requests,
// their dates and token, the fresh day, the comparison and the upsert, and the failed members.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "domains/health/oura/sync/day_assembly.h"
#include "domains/health/oura/sync/day_fetch.h"
#include "domains/health/oura/sync/day_store.h"
#include "domains/health/oura/sync/day_sync.h"
#include "domains/health/oura/sync/history_sync.h"
#include "domains/health/oura/sync/keep_tests.h"
#include "oura_sync_fixture.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/payload.h"
#include "sample_day.h"
#include "support/time/calendar.h"

#include "domains/health/oura/register.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"

namespace halvo::oura {
namespace {

using namespace std::chrono_literals;
using std::chrono::year;
using ::testing::StartsWith;

// Parses a record out of literal JSON. The check inside is EXPECT because ASSERT cannot be used in
// a function that returns a value; text that does not read is therefore reported as a failure and
// the test goes on with a default T.
template <class T>
T rec(std::string_view text) {
  auto r = json::from_text<T>(text);
  EXPECT_THAT(r, IsOk());
  return r.value_or(T{});
}

// What counts as data differs from kind to kind, so a shared "not zero" rule would break this. A
// score of 0 keeps a daily sleep record but not a readiness record, and a heart rate sample with a
// bpm but no timestamp is dropped.
TEST(OuraKeepTests, EachKindByItsOwnRule) {
  EXPECT_TRUE(oura_record_has_data(rec<DailySleepRecord>(R"({"score":0})")));
  EXPECT_FALSE(oura_record_has_data(rec<DailyReadinessRecord>(R"({"score":0})")));
  EXPECT_FALSE(oura_record_has_data(rec<DailyActivityRecord>(R"({"steps":0,"active_calories":0,"score":0})")));
  // The average of 0 would not show why this one is kept; the next test keeps a record that holds
  // the disturbance index alone.
  EXPECT_TRUE(oura_record_has_data(rec<DailySpo2Record>(R"({"spo2_percentage":{"average":0},"breathing_disturbance_index":1.5})")));
  EXPECT_FALSE(oura_record_has_data(rec<SessionRecord>(R"({"heart_rate":{"items":[]}})")));
  // The number of items decides, not what they hold: a list with one null is data, the empty list
  // above is not.
  EXPECT_TRUE(oura_record_has_data(rec<SessionRecord>(R"({"heart_rate":{"items":[null]}})")));
  EXPECT_FALSE(oura_record_has_data(rec<WorkoutRecord>(R"({"distance":0})")));
  // A text that is present counts even when it is empty, while the distance of 0 above does not.
  EXPECT_TRUE(oura_record_has_data(rec<WorkoutRecord>(R"({"activity":""})")));
  EXPECT_FALSE(oura_record_has_data(rec<EnhancedTagRecord>(R"({"start_day":"2024-03-05"})")));
  EXPECT_FALSE(oura_record_has_data(rec<RestModePeriodRecord>(R"({"episodes":[]})")));
  EXPECT_FALSE(oura_record_has_data(rec<SleepTimeRecord>(R"({"optimal_bedtime":{"day_tz":3600}})")));
  EXPECT_FALSE(oura_record_has_data(rec<HeartRateEvent>(R"({"bpm":58})")));
  EXPECT_FALSE(oura_record_has_data(rec<DailyCardiovascularAgeRecord>(R"({"vascular_age":0})")));
}

// Assembly works on lists that were already filtered, so the test fills the `kept` members by hand
// and needs no server.
TEST(OuraDayAssembly, HeartRateFromTheFirstKeptSampleAndTheSpo2Part) {
  Result<json::Value> samples = json::parse(
      R"({"data":[{"bpm":0,"timestamp":"2024-03-05T01:00:00Z"},{"bpm":58},)"
      R"({"bpm":61,"timestamp":"2024-03-05T02:00:00Z"},{"bpm":70,"timestamp":"2024-03-05T03:00:00Z"}]})");
  ASSERT_TRUE(samples);
  DayFetches f;
  f.heartrate.kept = {rec<HeartRateEvent>(R"({"bpm":61,"timestamp":"2024-03-05T02:00:00Z"})")};
  // The record passes its keep test through the disturbance index, yet it has no
  // `spo2_percentage`. The stored day takes only that part, so its `spo2` ends up unset.
  f.spo2.kept = {rec<DailySpo2Record>(R"({"breathing_disturbance_index":2})")};
  // The clock stands on the day after the one assembled, so `synced_at` can match only if it was
  // taken from the clock and not from the day's date.
  time::TestClock clock(time::start_of_day_utc(year(2024) / 3 / 6));
  auto day = build_daily_oura_record(year(2024) / 3 / 5, f, clock);
  ASSERT_TRUE(day.heartrate);
  // One sample supplies both averages: 61 is written as the awake and as the rest value, and
  // nothing is averaged.
  EXPECT_EQ(day.heartrate->average_awake_bpm, 61.0f);
  EXPECT_EQ(day.heartrate->average_rest_bpm, 61.0f);
  EXPECT_FALSE(day.spo2);
  EXPECT_EQ(day.synced_at, clock.now());
}

// The sync uses this comparison to decide whether a write is needed. If a timestamp counted, a day
// fetched again would always look changed, since `synced_at` moves with the clock.
TEST(OuraDaysEqual, EveryMemberButTheTimestamps) {
  auto base = rec<DailyOuraRecord>(samples::full_day_json);
  auto other = base;
  other.synced_at += 5s;
  other.created_at -= 1h;
  EXPECT_TRUE(oura_days_equal(base, other));
  other.date = time::add_days(base.date, -1);
  EXPECT_FALSE(oura_days_equal(base, other));

  other = base;
  // `other` was just copied from `base`, so this one check covers the dereferences of both days
  // below.
  ASSERT_TRUE(other.readiness && other.readiness->temperature_deviation);
  // Floats are compared as numbers: 0.0 and -0.0 are equal, although their bits and their written
  // forms differ.
  base.readiness->temperature_deviation = 0.0f;
  other.readiness->temperature_deviation = -0.0f;
  EXPECT_TRUE(oura_days_equal(base, other));

  other = base;
  // A member that is present but empty is not the same as an absent one, so going from one to the
  // other is a change that gets written.
  other.spo2 = Spo2Percentage{};
  base.spo2.reset();
  EXPECT_FALSE(oura_days_equal(base, other));

  other = base;
  base.workout = {rec<WorkoutRecord>(R"({"id":"a"})"), rec<WorkoutRecord>(R"({"id":"b"})")};
  // The same two workouts in swapped order make the days unequal; lists are compared by position.
  other.workout = {base.workout[1], base.workout[0]};
  EXPECT_FALSE(oura_days_equal(base, other));

  other = base;
  base.rest_mode = rec<RestModePeriodRecord>(R"({"id":"r"})");
  // The same rule one level deeper: a missing `episodes` and an empty list are different values.
  other.rest_mode = rec<RestModePeriodRecord>(R"({"id":"r","episodes":[]})");
  EXPECT_FALSE(oura_days_equal(base, other));
}

// The body names the columns the upsert writes. A failed member's key must be absent and not null,
// because a null would overwrite the stored value on merge while a missing key leaves the column
// alone.
TEST(OuraUpsertBody, WholeDayOrWithoutTheFailedKeys) {
  auto day = rec<DailyOuraRecord>(samples::full_day_json);
  EXPECT_EQ(upsert_body(day), write_daily_oura_record(day));
  const std::vector<std::string_view> left_out{"activity", "workout"};
  auto body = json::parse(upsert_body(day, left_out));
  ASSERT_THAT(body, IsOk());
  // A whole day has 18 keys, the fifteen members and three more; without the two left out, 16
  // remain.
  EXPECT_EQ(body->size(), 16u);
  EXPECT_FALSE(body->contains("activity"));
  EXPECT_FALSE(body->contains("workout"));
  EXPECT_TRUE(body->contains("sleep"));
}

// Gives several endpoints a different kind of bad reply within one fetch, to show that a failure
// stays with its member and the others are still read.
TEST(OuraDayFetch, FailedMembersAreToldApartFromEmptyOnes) {
  test::FakeOura oura;
  env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
  // Both records pass the keep test, but readiness holds one record per day, so the first one wins
  // and `b` is dropped.
  oura.answer_data("daily_readiness", "", R"({"id":"a","score":1},{"id":"b","score":2})");
  // For a list member each element is tested by itself: `b` with its distance of 0 drops out, and
  // `a` and `c` move together in their old order.
  oura.answer_data("workout", "", R"({"id":"a","activity":"x"},{"id":"b","distance":0},{"id":"c","activity":"y"})");
  oura.answer("daily_sleep", "", R"([{"score":1}])");         // no data object
  oura.answer("daily_stress", "", R"({"data":{"id":"x"}})");  // data not a list
  oura.answer_data("vO2_max", "", R"({"vo2_max":"high"})");    // an element that does not read
  // The body holds a session list, but the 401 decides: a refused reply counts as failed whatever
  // it carries.
  oura.force("session", 401, R"({"data":[{"session_type":"rest"}]})");
  oura.force("rest_mode_period", 0, std::string("\xff not json"));
  const DayWindow w = day_window(year(2024) / 3 / 1, year(2024) / 3 / 10);
  auto f = fetch_oura_day(oura.token(), w, test::process_outside());
  EXPECT_EQ(f.readiness.kept.size(), 1u);
  EXPECT_EQ(f.readiness.kept[0].id, "a");
  ASSERT_EQ(f.workout.kept.size(), 2u);
  EXPECT_EQ(f.workout.kept[1].id, "c");
  EXPECT_FALSE(f.activity.failed());  // {"data":[]}: nothing found
  EXPECT_TRUE(f.activity.kept.empty());
  // The names come in the fixed order of the members, not in the order the replies were set up or
  // arrived, so the whole vector can be compared. Activity is not among them, as an empty list is
  // a valid answer.
  EXPECT_EQ(f.failed_members(),
            (std::vector<std::string_view>{"sleep", "stress", "rest_mode", "session", "vo2"}));
  EXPECT_EQ(f.session.error->text(), "Fehlerhafte Antwort: 401 Unauthorized");
  EXPECT_TRUE(f.rest_mode.error->text().starts_with("JSON Parsing Fehler: ")) << f.rest_mode.error->text();
  // One element that does not read fails the whole member, and the reader's own message is passed
  // on without a prefix.
  EXPECT_TRUE(f.vo2.error->text().starts_with("invalid type: string \"high\", expected f32")) << f.vo2.error->text();
}

// Nothing listens at the base address, so every request fails while connecting. This is the one
// state that may be told as the service being out of reach, unlike a refusal, where a reply did
// come.
TEST(OuraDayFetch, UnreachableApiFailsEveryMember) {
  env::ScopedOverride base("HALVO_OURA_BASE_URL", test::HttpServer::refused_base_url());
  const DayWindow w = day_window(year(2024) / 3 / 1, year(2024) / 3 / 10);
  auto f = fetch_oura_day("t", w, test::process_outside());
  EXPECT_EQ(f.failed_members().size(), kDayMembers);
  EXPECT_TRUE(f.tag.error->text().starts_with("HTTP Fehler: error sending request for url (")) << f.tag.error->text();
  EXPECT_EQ(all_members_failed_text(f), kAllFetchesFailedText);  // not one reply came
  EXPECT_TRUE(f.service_unreachable());                            // nor did one request go out
}

TEST(OuraDayFetch, AStalledApiIsCutAtItsOwnTimeLimit) {
  // The server is declared before the overrides and is therefore destroyed after them, so the
  // environment is restored while the server still exists.
  test::FakeOura oura;
  env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
  env::ScopedOverride limit("HALVO_OURA_TIMEOUT_MS", "200");
  // The replies wait far beyond the limit (the server's stop ends the wait), so only the
  // client's own limit can end the requests, however slowly the machine runs.
  oura.force("*", 0, std::nullopt, std::chrono::minutes(10));
  const DayWindow w = day_window(year(2024) / 3 / 1, year(2024) / 3 / 10);
  auto f = fetch_oura_day(oura.token(), w, test::process_outside());
  EXPECT_EQ(f.failed_members().size(), kDayMembers);
  // Only the prefix is checked, since the words after it come from the HTTP client.
  EXPECT_TRUE(f.tag.error->text().starts_with("HTTP Fehler: ")) << f.tag.error->text();
}

// How a member's request failed is its error's kind, the refusal and whether it went out beside it.
TEST(OuraDayFetch, EachWayAReplyFailsIsAKind) {
  // Builds a finished reply in memory, so the reading of replies is tested without a server and
  // without timing.
  auto response = [](int status, std::string body, http::Headers headers = {}) {
    http::Response r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return Result<http::Response>(std::move(r));
  };
  const std::string refused_url = "error sending request for url (http://127.0.0.1:9/): error trying to connect";
  // One reply and what must be told of it. `refusal` is set only when a status came back that is
  // not a success, and `unsent` only when the request never went out.
  struct Case {
    std::string_view what;
    Result<http::Response> reply;
    ErrorKind kind;
    std::string error;                   // its start
    std::optional<std::string> refusal;  // a status outside 200..299
    bool unsent;
  };
  // A failed connection and a cut-off body both end as Unavailable, though the second came in as
  // Other; only `unsent` separates them. A timeout keeps its own kind. For 429 the Retry-After
  // value is added to the refusal but not to the error text.
  const std::vector<Case> cases{
      {"no connection", fail(ErrorKind::Unavailable, refused_url), ErrorKind::Unavailable, "HTTP Fehler: " + refused_url,
       std::nullopt, true},
      {"out of time", fail(ErrorKind::TimedOut, "operation timed out"), ErrorKind::TimedOut,
       "HTTP Fehler: operation timed out", std::nullopt, false},
      {"a body cut off", fail(ErrorKind::Other, "request or response body error"), ErrorKind::Unavailable,
       "HTTP Fehler: request or response body error", std::nullopt, false},
      {"unauthorized", response(401, "{}"), ErrorKind::PermissionDenied, "Fehlerhafte Antwort: 401 Unauthorized",
       "401 Unauthorized", false},
      {"too many", response(429, "{}", {{"Retry-After", "30"}}), ErrorKind::Unavailable,
       "Fehlerhafte Antwort: 429 Too Many Requests", "429 Too Many Requests (Retry-After: 30)", false},
      {"not there", response(404, "{}"), ErrorKind::NotFound, "Fehlerhafte Antwort: 404 Not Found", "404 Not Found",
       false},
      {"no JSON", response(200, "<html>"), ErrorKind::InvalidData, "JSON Parsing Fehler: ", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // A fresh outcome for each case, so a refusal or flag from the case before cannot show up in
    // this one.
    FetchOutcome outcome;
    auto r = read_collection_reply(c.reply, false, &outcome);
    EXPECT_THAT(r, HasError(c.kind, StartsWith(c.error))) << c.what;
    EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
    EXPECT_EQ(outcome.unsent, c.unsent) << c.what;
    // Having a reply at all means the service was reached, so a 401 and a body that is no JSON
    // count as reached too.
    EXPECT_EQ(outcome.reached, c.reply.has_value()) << c.what;
  }
}

// Every endpoint refuses with a status of its own, so each outcome shows which endpoint's
// listing it was read from: a member must hold its own endpoint's reply under its own name,
// and that name is the key it fills in the stored day.
TEST(OuraDayFetch, EachMemberHoldsItsOwnEndpointsListing) {
  struct Case {
    const char* endpoint;
    std::string_view name;
    // Picks the member out of the fetches. The members hold different record types, so they are
    // looked at through the FetchOutcome they have in common; lambdas without captures fit into
    // this plain function pointer.
    const FetchOutcome& (*outcome)(const DayFetches&);
  };
  const Case cases[] = {
      {"daily_readiness", "readiness", [](const DayFetches& f) -> const FetchOutcome& { return f.readiness; }},
      {"daily_activity", "activity", [](const DayFetches& f) -> const FetchOutcome& { return f.activity; }},
      {"daily_sleep", "sleep", [](const DayFetches& f) -> const FetchOutcome& { return f.sleep; }},
      {"sleep", "full_sleep", [](const DayFetches& f) -> const FetchOutcome& { return f.full_sleep; }},
      {"daily_cardiovascular_age", "cardiovascular_age",
       [](const DayFetches& f) -> const FetchOutcome& { return f.cardiovascular_age; }},
      {"daily_resilience", "resilience", [](const DayFetches& f) -> const FetchOutcome& { return f.resilience; }},
      {"daily_spo2", "spo2", [](const DayFetches& f) -> const FetchOutcome& { return f.spo2; }},
      {"daily_stress", "stress", [](const DayFetches& f) -> const FetchOutcome& { return f.stress; }},
      {"enhanced_tag", "tag", [](const DayFetches& f) -> const FetchOutcome& { return f.tag; }},
      {"heartrate", "heartrate", [](const DayFetches& f) -> const FetchOutcome& { return f.heartrate; }},
      {"rest_mode_period", "rest_mode", [](const DayFetches& f) -> const FetchOutcome& { return f.rest_mode; }},
      {"session", "session", [](const DayFetches& f) -> const FetchOutcome& { return f.session; }},
      {"sleep_time", "sleep_time", [](const DayFetches& f) -> const FetchOutcome& { return f.sleep_time; }},
      {"vO2_max", "vo2", [](const DayFetches& f) -> const FetchOutcome& { return f.vo2; }},
      {"workout", "workout", [](const DayFetches& f) -> const FetchOutcome& { return f.workout; }},
  };
  // Keeps the table complete: a member added to the sync without a row here stops the test, and
  // the loops below may index `cases` up to `kDayMembers`.
  ASSERT_EQ(std::size(cases), kDayMembers);
  test::FakeOura oura;
  env::ScopedOverride base("HALVO_OURA_BASE_URL", oura.base_url());
  // The row's index is carried in the status: `daily_readiness` answers 400, `daily_activity` 401,
  // and so on up to `workout` with 414.
  for (std::size_t i = 0; i < kDayMembers; ++i) oura.refuse(cases[i].endpoint, 400 + static_cast<int>(i), "{}");
  const DayWindow w = day_window(year(2024) / 3 / 1, year(2024) / 3 / 10);
  const auto f = fetch_oura_day(oura.token(), w, test::process_outside());

  // The full sample day is written out so that its keys can be held against the member names.
  const auto stored = json::parse(write_daily_oura_record(rec<DailyOuraRecord>(samples::full_day_json)));
  ASSERT_THAT(stored, IsOk());
  const auto failed = f.failed_members();
  const auto outcomes = f.outcomes();
  // Has to hold before the lookup by position below. `failed_members` lists failures only, so its
  // positions match those of `outcomes` just when every member failed.
  ASSERT_EQ(failed.size(), kDayMembers);
  for (std::size_t i = 0; i < kDayMembers; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.endpoint);
    // The space after the number makes the prefix match the whole status code.
    const std::string status = std::to_string(400 + i) + " ";
    const FetchOutcome& own = c.outcome(f);
    ASSERT_TRUE(own.refusal);
    EXPECT_THAT(*own.refusal, StartsWith(status));
    EXPECT_TRUE(stored->contains(std::string(c.name)));
    // Told under its name, at its place among the outcomes.
    const auto at = std::find(failed.begin(), failed.end(), c.name);
    ASSERT_NE(at, failed.end());
    // Addresses are compared, not contents: the outcome at this place must be the very member the
    // row picked.
    EXPECT_EQ(outcomes[static_cast<std::size_t>(at - failed.begin())], &own);
  }
}

// Runs the day sync against the fixture's two servers with a clock that stands still, so "today"
// is 2024-03-10 whatever the machine's date is.
class OuraDaySync : public OuraSyncTest {
 protected:
  Result<DaySyncOutcome> run(Date day) { return sync_oura_day_outcome(day, test::process_outside().with_clock(clock_)); }

  // A day with readiness, sleep and a workout for 2024-03-01.
  void fixtures() {
    oura_.answer_data("daily_readiness", "2024-03-01", R"({"id":"r1","day":"2024-03-01","score":80})");
    oura_.answer_data("daily_sleep", "2024-03-01", R"({"id":"s1","day":"2024-03-01","score":71})");
    // The second workout has only a distance of 0 and fails its keep test, so a stored day holds
    // one workout, not two.
    oura_.answer_data("workout", "2024-03-01", R"({"id":"w1","activity":"running"},{"id":"w2","distance":0})");
  }

  // Noon, nine days after the day of the fixtures.
  time::TestClock clock_{time::start_of_day_utc(std::chrono::year(2024) / 3 / 10) + 12h};
};

// Follows one day through its whole course: the fifteen requests, the saved row, and a second run
// that finds nothing to write.
TEST_F(OuraDaySync, FifteenRequestsTogetherThenAlreadySynced) {
  fixtures();
  // No reply leaves before all fifteen requests are in.
  oura_.server().hold_until(15);
  auto first = run(year(2024) / 3 / 1);
  ASSERT_THAT(first, IsOk());
  ASSERT_EQ(first->status.kind, SyncStatus::Kind::NewEntrySaved);
  EXPECT_EQ(first->failed_members, 0u);

  auto seen = oura_.server().requests();
  ASSERT_EQ(seen.size(), 15u);
  EXPECT_TRUE(oura_.server().hold_reached());
  EXPECT_EQ(oura_.server().max_in_flight(), 15);
  std::map<std::string, std::pair<std::string, std::string>> dates;
  for (const auto& r : seen) {
    EXPECT_EQ(r.header("Authorization"), "Bearer " + oura_.token());
    // Cutting off the common start of the path leaves the bare endpoint name, which is the key
    // used in the lookups below.
    dates[r.path.substr(19)] = {r.param("start_date"), r.param("end_date")};
  }
  // Fifteen different endpoints were asked, none twice. This is checked before the lookups,
  // because `operator[]` adds a key it does not find.
  EXPECT_EQ(dates.size(), 15u);
  EXPECT_EQ(dates["heartrate"], std::make_pair(std::string(), std::string()));  // asked by instants
  // The usual window runs from the day to the day after.
  EXPECT_EQ(dates["daily_readiness"], std::make_pair(std::string("2024-03-01"), std::string("2024-03-02")));
  EXPECT_EQ(dates["vO2_max"], std::make_pair(std::string("2024-03-01"), std::string("2024-03-02")));
  // Sleep is asked one day earlier, from the day before to the day itself; in the leap year 2024
  // the day before 1 March is 29 February.
  EXPECT_EQ(dates["sleep"], std::make_pair(std::string("2024-02-29"), std::string("2024-03-01")));
  // Bedtime advice is not asked for the synced day: with the clock at 2024-03-10 the window is two
  // days to one day before it.
  EXPECT_EQ(dates["sleep_time"], std::make_pair(std::string("2024-03-08"), std::string("2024-03-09")));
  auto readiness = oura_.server().requests_to(test::FakeOura::path("daily_readiness"));
  ASSERT_EQ(readiness.size(), 1u);
  // The raw query is compared to show that nothing but the two dates is sent.
  EXPECT_EQ(readiness[0].raw_query, "start_date=2024-03-01&end_date=2024-03-02");

  const auto& saved = *first->status.saved;
  EXPECT_EQ(saved.readiness->score, 80);
  ASSERT_EQ(saved.workout.size(), 1u);  // the second fails its keep test
  EXPECT_EQ(sql("SELECT readiness->>'id' FROM oura_data WHERE date = '2024-03-01'"), "r1");
  EXPECT_EQ(sql("SELECT jsonb_array_length(workout) FROM oura_data"), "1");
  // The first 40 characters end right after the key `date`, so the shape is checked without
  // spelling out the whole day.
  EXPECT_EQ(sync_status_json(first->status).substr(0, 40), R"({"status":"NewEntrySaved","data":{"date")");

  oura_.server().clear_faults();
  // Forgets the requests of the first run, so that the count of POSTs below belongs to the second
  // run alone.
  rest_->server().clear_requests();
  auto second = run(year(2024) / 3 / 1);
  ASSERT_THAT(second, IsOk());
  EXPECT_EQ(second->status.kind, SyncStatus::Kind::AlreadySynced);
  EXPECT_EQ(rest_requests("POST"), 0u);
}

TEST_F(OuraDaySync, TokenMissingOrNotTextSendsNothing) {
  // A stored token that is a number or null is treated like a missing one and gives the same
  // message.
  for (auto value : {json::Value(5), json::Value(nullptr)}) {
    set_token(value);
    auto r = run(year(2024) / 3 / 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Kein Oura Token gefunden");
  }
  remove_token();
  EXPECT_EQ(run(year(2024) / 3 / 1).error().text(), "Kein Oura Token gefunden");
  // Counted over all three attempts: the token is checked before the first request goes out.
  EXPECT_EQ(oura_.server().request_count(), 0u);
}

TEST_F(OuraDaySync, EveryMemberFailingWritesNothing) {
  fixtures();
  set_token("rejected");  // every endpoint answers 401
  auto r = run(year(2024) / 3 / 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Oura-Abruf fehlgeschlagen: Oura antwortete 401 Unauthorized");
  EXPECT_NE(r.error().kind(), ErrorKind::Unavailable);  // the service was reached
  // A refusal does not stop the others: all fifteen endpoints were asked although each answered
  // 401.
  EXPECT_EQ(oura_.server().request_count(), 15u);
  EXPECT_EQ(rest_requests("POST"), 0u);
  EXPECT_EQ(sql("SELECT count(*) FROM oura_data"), "0");
}

// A member that failed says nothing about the day, so its column must stay as it was, while the
// members that did arrive are written.
TEST_F(OuraDaySync, FailedMembersKeepTheirStoredValues) {
  fixtures();
  ASSERT_TRUE(run(year(2024) / 3 / 1));
  // The same day again: sleep fails (status, then a body that is no JSON), workout's data
  // holds an element that does not read, readiness changed.
  oura_.answer_data("daily_readiness", "2024-03-01", R"({"id":"r2","day":"2024-03-01","score":90})");
  // The second element does not read, so the member fails as a whole. The `w1` found in the table
  // below is the stored one, not taken from this reply.
  oura_.answer_data("workout", "2024-03-01", R"({"id":"w1","activity":"running"},{"distance":"far"})");
  for (auto [status, body] : {std::pair<int, std::optional<std::string>>{503, std::nullopt}, {200, "<html>"}}) {
    // Removes the fault of the round before, so each round tests one way of failing.
    oura_.server().clear_faults();
    oura_.force("daily_sleep", status, body);
    auto r = run(year(2024) / 3 / 1);
    ASSERT_THAT(r, IsOk());
    // Sleep through its forced reply and workout through its bad element.
    EXPECT_EQ(r->failed_members, 2u);
    EXPECT_EQ(sql("SELECT sleep->>'id' FROM oura_data WHERE date = '2024-03-01'"), "s1");
    EXPECT_EQ(sql("SELECT workout->0->>'id' FROM oura_data WHERE date = '2024-03-01'"), "w1");
    EXPECT_EQ(sql("SELECT readiness->>'id' FROM oura_data WHERE date = '2024-03-01'"), "r2");
  }
  // An empty reply is no failure: the stored value goes.
  oura_.server().clear_faults();
  // The reply is now a list without elements, which is an answer: the day has no sleep record.
  oura_.answer_data("daily_sleep", "2024-03-01", "");
  oura_.answer_data("workout", "2024-03-01", "");
  auto r = run(year(2024) / 3 / 1);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->failed_members, 0u);
  // A single record that is gone becomes SQL NULL, a list becomes an empty array. PostgreSQL
  // prints a boolean as `t`; it would read `true` only after a cast to text.
  EXPECT_EQ(sql("SELECT sleep IS NULL FROM oura_data WHERE date = '2024-03-01'"), "t");
  EXPECT_EQ(sql("SELECT jsonb_array_length(workout) FROM oura_data"), "0");
}

TEST_F(OuraDaySync, NewestRowOfAnotherDateIsNoMatchAndWriteErrorsAreWrapped) {
  fixtures();
  // A later day is stored first, so the newest row in the table belongs to another date when
  // 2024-03-01 is synced. Taking that row for the day's own would compare the wrong days.
  ASSERT_TRUE(run(year(2024) / 3 / 5));
  auto r = run(year(2024) / 3 / 1);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->status.kind, SyncStatus::Kind::NewEntrySaved);

  // Only POST is refused, so the read before the save still works and the error comes from the
  // write.
  rest_->server().fail({.method = "POST", .status = 409, .body = "dup"});
  auto refused = run(year(2024) / 3 / 2);
  ASSERT_FALSE(refused);
  // Two layers add to the text: the day sync puts "Speicherfehler" in front, and the store adds
  // the status and the body of the reply.
  EXPECT_EQ(refused.error().text(), "Speicherfehler: Fehler beim Speichern: 409 Conflict \u2013 dup");
}

// A day whose save finds the database's service out of reach failed to save: it is no
// Oura out of reach (Unavailable), which would end a history run at that day.
TEST_F(OuraDaySync, ADatabaseOutOfReachIsASaveFailureNotOuraOutOfReach) {
  fixtures();
  rest_.reset();  // the hosted database's server is gone; Oura still answers
  auto r = run(year(2024) / 3 / 1);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text(), StartsWith("Speicherfehler: HTTP Fehler beim Speichern: "));
  EXPECT_FALSE(r.error().is(ErrorKind::Unavailable));
}

class OuraSyncCommands : public OuraDaySync {
 protected:
  void SetUp() override {
    OuraDaySync::SetUp();
    // The commands get the same fixed clock as `run`, so a command that works on today means
    // 2024-03-10. The base class has set up its part before the commands are bound.
    commands_.bind([this](shell::Dispatcher& d) { register_oura_sync_commands(d, test::db_outside(test::process_outside().with_clock(clock_))); });
  }
  halvo::test::CommandHarness commands_;
};

// The day loop of a history: a failing day is skipped, but a day that finds the service out
// of reach ends the run, saying where and how many days it had done.
TEST(OuraHistorySync, AServiceOutOfReachEndsTheRunOtherFailuresAreSkipped) {
  // A day without data still counts as processed; one already synced or refused does not. In the
  // first case below, none, refused, same, none therefore gives 2 imported days.
  const Result<SyncStatus> none = SyncStatus{SyncStatus::Kind::NoDataAvailable, {}, {}};
  const Result<SyncStatus> same = SyncStatus::already_synced();
  const Result<SyncStatus> refused = fail("Oura-Abruf fehlgeschlagen: Oura antwortete 401 Unauthorized");
  const Result<SyncStatus> unreachable = fail(ErrorKind::Unavailable, std::string(kAllFetchesFailedText));
  struct Case {
    const char* what;
    std::vector<Result<SyncStatus>> days;  // from 2024-03-01 on
    // Tells skipping from stopping: a refused day is followed by the next call, while the
    // unreachable third day leaves the fourth unasked.
    std::size_t want_calls;
    std::string want;  // the answer, or the error
  } cases[] = {
      {"a failing day is skipped", {none, refused, same, none}, 4,
       R"({"status":"HistorySynced","data":{"start":"2024-03-01","end":"2024-03-04","imported_days":2}})"},
      {"out of reach on the third day", {none, refused, unreachable, none}, 3,
       "Oura nicht erreichbar: Verlauf bei 2024-03-03 abgebrochen, 1 Tage verarbeitet "
       "(Oura-Abruf fehlgeschlagen: keine der 15 Abfragen kam an)"},
      {"out of reach from the start", {unreachable, none, none, none}, 1,
       "Oura nicht erreichbar: Verlauf bei 2024-03-01 abgebrochen, 0 Tage verarbeitet "
       "(Oura-Abruf fehlgeschlagen: keine der 15 Abfragen kam an)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Date> asked;
    // Stands in for the sync of one day and gives out the prepared results in order; the date was
    // just added, so the last index belongs to this call.
    auto r = sync_oura_history("2024-03-01", "2024-03-04", test::process_outside(), [&](Date day) {
      asked.push_back(day);
      return c.days[asked.size() - 1];
    });
    EXPECT_EQ(asked.size(), c.want_calls);
    // Either branch compares with the same `want`, so a run that ends the wrong way fails on its
    // text.
    if (r) {
      EXPECT_EQ(sync_status_json(*r), c.want);
    } else {
      EXPECT_EQ(r.error().text(), c.want);
      // The error keeps its kind, so a caller can still tell an unreachable service from other
      // failures.
      EXPECT_TRUE(r.error().is(ErrorKind::Unavailable));
    }
  }
}

TEST_F(OuraSyncCommands, HistoryRunsEachDayOnce) {
  auto r = commands_.invoke("sync_oura_history", {{"start", "2024-03-01"}, {"end", "2024-03-03"}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"({"status":"HistorySynced","data":{"start":"2024-03-01","end":"2024-03-03","imported_days":3}})");
  // Three days with fifteen requests each; both ends of the range are included.
  EXPECT_EQ(oura_.server().request_count(), 45u);
  // No data was set up, yet three rows exist: a day whose replies are all empty is saved as an
  // empty row and counted.
  EXPECT_EQ(sql("SELECT count(*) FROM oura_data"), "3");

  // Again: nothing changed, nothing imported.
  r = commands_.invoke("sync_oura_history", {{"start", "2024-03-03"}, {"end", "2024-03-03"}});
  ASSERT_THAT(r, IsOk());
  // The stored row equals the fresh day, so the day is not counted.
  EXPECT_NE(r->find(R"("imported_days":0)"), std::string::npos);
}

TEST_F(OuraSyncCommands, HistoryRefusesBadRangesBeforeAnyRequest) {
  // The end date is read before the start: with both unreadable, the message names the end. A date
  // that has the right form but does not exist, such as 30 February, is refused as well.
  struct Case {
    json::Value args;
    std::string error;
  } cases[] = {
      {{{"start", "2024-03-04"}, {"end", "2024-03-03"}}, "start darf nicht nach end liegen"},
      {{{"start", "x"}, {"end", "y"}}, "Ungültiges end-Datum"},
      {{{"start", ""}}, "Ungültiges start-Datum"},
      {{{"end", "2024-02-30"}}, "Ungültiges end-Datum"},
  };
  for (const auto& c : cases) {
    auto r = commands_.invoke("sync_oura_history", c.args);
    ASSERT_FALSE(r) << c.args.dump();
    EXPECT_EQ(r.error().text(), c.error);
  }
  // A number fails while the arguments are decoded, before the range is looked at, which is why
  // the message has a different form.
  auto wrong = commands_.invoke("sync_oura_history", {{"start", 5}});
  ASSERT_FALSE(wrong);
  EXPECT_THAT(wrong, HasError(StartsWith("invalid args `start` for command `sync_oura_history`: ")));
  EXPECT_EQ(oura_.server().request_count(), 0u);
}

TEST_F(OuraSyncCommands, HistoryStartsAtTheFirstStoredDay) {
  exec("INSERT INTO oura_data (date) VALUES ('2024-03-08')");  // an empty day: found equal, not counted
  // With a null start the range begins at the first stored row, and without an end it runs to the
  // clock's today. Of 8, 9 and 10 March the first is found equal, so 2 are imported.
  auto r = commands_.invoke("sync_oura_history", {{"start", nullptr}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"({"status":"HistorySynced","data":{"start":"2024-03-08","end":"2024-03-10","imported_days":2}})");
}

TEST_F(OuraSyncCommands, TodayAndTheSavedEntry) {
  // The `date` argument does not choose the day: 2020-01-01 is passed, and the clock's 2024-03-10
  // is what gets saved.
  auto today = commands_.invoke("sync_oura_data", {{"date", "2020-01-01"}});
  ASSERT_THAT(today, IsOk());
  EXPECT_TRUE(today->starts_with(R"({"status":"NewEntrySaved","data":{"date":"2024-03-10")")) << *today;

  auto entry = json::parse(samples::full_day_json);
  ASSERT_THAT(entry, IsOk());
  auto saved = commands_.invoke("save_oura_entry", {{"entry", *entry}});
  ASSERT_THAT(saved, IsOk());
  EXPECT_EQ(*saved, "null");
  EXPECT_EQ(sql("SELECT readiness->>'id' FROM oura_data WHERE date = '2024-03-05'"), "rd-1");

  // An entry needs its lists even when they are empty; with only a date it is refused while the
  // arguments are read.
  auto bad = commands_.invoke("save_oura_entry", {{"entry", {{"date", "2024-03-05"}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid args `entry` for command `save_oura_entry`: missing field `tag`");
}

// A second sync finds the connections the first left open, to the service
// (its fifteen requests at once) and to the database's REST interface.
TEST_F(OuraSyncCommands, ASecondSyncOpensNoConnection) {
  fixtures();
  std::size_t oura_connections = 0, rest_connections = 0;
  for (int round = 0; round < 2; ++round) {
    // Holding the replies until fifteen requests are in forces fifteen connections at once.
    // Without it a quick reply could free a connection for the next request, and the count would
    // depend on timing.
    oura_.server().hold_until(15);
    auto r = commands_.invoke("sync_oura_data", {{"date", "2024-03-01"}});
    ASSERT_THAT(r, IsOk());
    ASSERT_TRUE(oura_.server().hold_reached()) << "round " << round;
    // The counts are taken after the first round only; the comparison after the loop then shows
    // whether the second round opened more.
    if (round == 0) {
      oura_connections = oura_.server().connections_accepted();
      rest_connections = rest_->server().connections_accepted();
    }
  }
  EXPECT_EQ(oura_connections, 15u);
  // Thirty requests over the fifteen connections of the first round, so each round sent its full
  // set.
  EXPECT_EQ(oura_.server().request_count(), 30u);
  EXPECT_EQ(oura_.server().connections_accepted(), oura_connections);
  EXPECT_EQ(rest_->server().connections_accepted(), rest_connections);
}

// A day given with the service's name of the kind beside the stored one: the stored key's
// value wins where it holds one, `type` fills it where it is absent or null, and the row
// keeps the stored key names only.
TEST_F(OuraSyncCommands, SavedEntryWithBothKindKeys) {
  struct Case {
    const char* what;
    json::Value full_sleep, session;
    const char* sleep_type;
    const char* session_type;
  };
  const Case cases[] = {
      {"both keys", {{"sleep_type", "long_sleep"}, {"type", "late_nap"}}, {{"session_type", "breathing"}, {"type", "rest"}},
       "long_sleep", "breathing"},
      {"own key null", {{"type", "long_sleep"}, {"sleep_type", nullptr}}, {{"type", "meditation"}, {"session_type", nullptr}},
       "long_sleep", "meditation"},
      {"type only", {{"type", "late_nap"}}, {{"type", "nap"}}, "late_nap", "nap"},
  };
  // Parsed once and changed in each case: only `full_sleep` and `session` are replaced, and each
  // save writes over the row of the same date.
  auto entry = json::parse(samples::full_day_json);
  ASSERT_THAT(entry, IsOk());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (*entry)["full_sleep"] = c.full_sleep;
    (*entry)["session"] = json::Value::array({c.session});
    auto saved = commands_.invoke("save_oura_entry", {{"entry", *entry}});
    ASSERT_THAT(saved, IsOk());
    EXPECT_EQ(sql("SELECT full_sleep->>'sleep_type' FROM oura_data WHERE date = '2024-03-05'"), c.sleep_type);
    EXPECT_EQ(sql("SELECT session->0->>'session_type' FROM oura_data WHERE date = '2024-03-05'"), c.session_type);
    // `?` asks whether a jsonb object has the key at all, so a leftover `type` with a null value
    // would be found too.
    EXPECT_EQ(sql("SELECT (full_sleep ? 'type' OR session->0 ? 'type')::text FROM oura_data WHERE date = '2024-03-05'"),
              "false");
  }
}

}  // namespace
}  // namespace halvo::oura
