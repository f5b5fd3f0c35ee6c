// The resilience and cardiovascular-age histories read back from stored days.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "history_fixture.h"
#include "platform/store/store.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "testkit/http_server.h"
#include "testkit/paged_listing.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using ::testing::StartsWith;

// Gives each test one helper for planting stored days; the commands and the recording of GET
// requests come from the base fixture.
class Histories : public OuraHistoryTest {
 protected:
  // Adds a row that holds only its date and the one named JSON column. The value is pasted between
  // single quotes without escaping, so the JSON passed here must not contain one.
  void store(const std::string& date, const std::string& column, const std::string& value) {
    exec(fmt::format("INSERT INTO oura_data (date, {}) VALUES ('{}', '{}')", column, date, value));
  }
};

// Checks the exact JSON of the answer: the day outside the bounds is gone, and a member of the
// wrong type becomes null instead of failing its row or the whole list.
TEST_F(Histories, ResilienceNewestFirstWithBoundsAndOddMembers) {
  store("2025-03-01", "resilience",
        R"({"id":"a","day":"2025-03-01","contributors":{"sleep_recovery":1.5,"stress":null},"level":"solid"})");
  // The day is no valid date but lies inside the bounds as text: "2025-03-02x" sorts after
  // "2025-03-01" and before "2025-03-03". The row therefore comes back, with its day, contributors
  // and level each turned to null.
  store("2025-03-02", "resilience", R"({"id":"b","day":"2025-03-02x","contributors":"x","level":7})");
  // Contributors given as an array are taken by position, so 1, 2 and 3 become sleep_recovery,
  // daytime_recovery and stress. The missing level reads as null.
  store("2025-03-03", "resilience", R"({"id":"c","day":"2025-03-03","contributors":[1,2,3]})");
  store("2025-03-04", "resilience", R"({"id":"d","day":"2025-03-04"})");
  auto r = commands_.invoke("get_oura_resilience_history", {{"startDate", "2025-03-01"}, {"endDate", "2025-03-03"}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r,
            R"([{"id":"c","day":"2025-03-03","contributors":{"sleep_recovery":1.0,"daytime_recovery":2.0,"stress":3.0},"level":null},)"
            R"({"id":"b","day":null,"contributors":null,"level":null},)"
            R"({"id":"a","day":"2025-03-01","contributors":{"sleep_recovery":1.5,"daytime_recovery":null,"stress":null},"level":"solid"}])");
  auto gets = rest_gets();
  ASSERT_FALSE(gets.empty());
  // The bounds and the order act on the day inside the JSON column, not on the date column. The
  // ->> operator yields text, so these are text comparisons, which match calendar order as long as
  // days are written YYYY-MM-DD.
  EXPECT_EQ(gets[0].raw_query,
            "resilience->>day=gte.2025-03-01&resilience->>day=lte.2025-03-03&order=resilience->>day.desc&"
            "select=date,resilience");

  // A start after the end is no error here: no day can satisfy both bounds, so the answer is an
  // empty list.
  auto none = commands_.invoke("get_oura_resilience_history", {{"startDate", "2025-04-01"}, {"endDate", "2025-03-01"}});
  ASSERT_THAT(none, IsOk());
  EXPECT_EQ(*none, "[]");
}

TEST_F(Histories, ResilienceErrors) {
  rest_->server().fail({.method = "GET", .status = 400, .body = "bad"});
  // This command does not check its dates: "x" and "y" still lead to a request, and the error
  // carries the status and body of the answer. The vascular command refuses malformed dates before
  // asking.
  auto r = commands_.invoke("get_oura_resilience_history", {{"startDate", "x"}, {"endDate", "y"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "❌ Fehler beim Abrufen der Resilience-Daten: 400 Bad Request - bad");
  rest_->server().clear_faults();
  // A success status with an object as its body: the reader wants an array of rows, so this fails
  // in parsing and not as an HTTP error.
  rest_->server().fail({.method = "GET", .status = 200, .body = "{}"});
  r = commands_.invoke("get_oura_resilience_history", {{"startDate", "x"}, {"endDate", "y"}});
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("❌ Fehler beim Parsen der JSON-Antwort: ")));
}

// Whatever words each history puts around a failed read, the caller decides on
// its kind: a refusal has its status's kind, an answer without rows is
// InvalidData, no answer at all Unavailable.
TEST_F(Histories, AFailedReadKeepsItsKind) {
  struct Case {
    std::string_view what;
    std::optional<rest_server::Fault> fault;  // none: no service listens where the settings point
    ErrorKind kind;
    std::string resilience, vascular;  // the start of each history's error
  };
  const std::vector<Case> cases{
      {"refused", rest_server::Fault{.method = "GET", .status = 403, .body = "no"}, ErrorKind::PermissionDenied,
       "❌ Fehler beim Abrufen der Resilience-Daten: 403 Forbidden - no", "Supabase API error: 403 Forbidden - no"},
      {"busy", rest_server::Fault{.method = "GET", .status = 503, .body = "later"}, ErrorKind::Unavailable,
       "❌ Fehler beim Abrufen der Resilience-Daten: 503 Service Unavailable - later",
       "Supabase API error: 503 Service Unavailable - later"},
      {"no rows", rest_server::Fault{.method = "GET", .status = 200, .body = "{}"}, ErrorKind::InvalidData,
       "❌ Fehler beim Parsen der JSON-Antwort: expected an array of rows",
       "Failed to parse JSON response: expected an array of rows"},
      {"no answer", std::nullopt, ErrorKind::Unavailable, "❌ HTTP Fehler beim Abrufen der Resilience-Daten: error sending",
       "HTTP request failed: error sending"},
  };
  for (const auto& c : cases) {
    // A fault has to hold for both commands of a case, so it is cleared only when the next case
    // begins.
    rest_->server().clear_faults();
    if (c.fault) {
      rest_->server().fail(*c.fault);
    } else {
      // This case must stay last: the refused address is saved to the store and not put back, so a
      // case after it would reach no service either. The stored address is the one used, although
      // the fixture also overrides SUPABASE_URL in the environment.
      auto s = store::Store::open("halvo_supabase_store.json");
      ASSERT_THAT(s, IsOk());
      (*s)->set("SUPABASE_URL", test::HttpServer::refused_base_url());
      ASSERT_TRUE((*s)->save());
    }
    auto resilience =
        commands_.invoke("get_oura_resilience_history", {{"startDate", "2025-03-01"}, {"endDate", "2025-03-02"}});
    EXPECT_THAT(resilience, HasError(c.kind, StartsWith(c.resilience))) << c.what;
    auto vascular = commands_.invoke("get_oura_vascular_history", {{"request", {"2025-03-01", "2025-03-02"}}});
    EXPECT_THAT(vascular, HasError(c.kind, StartsWith(c.vascular))) << c.what;
  }
}

// Two of the four rows come back. The day with a null vascular_age and the day without any
// cardiovascular_age are left out, 45 is written as 45.0, and the entry without a timestamp gets
// 2025-03-01, its date, in that place.
TEST_F(Histories, VascularEntriesAndSkippedRows) {
  store("2025-03-01", "cardiovascular_age", R"({"day":"2025-03-01","vascular_age":45})");
  store("2025-03-02", "cardiovascular_age", R"({"day":"2025-03-02","vascular_age":null})");
  store("2025-03-03", "cardiovascular_age", R"({"day":"2025-03-03","vascular_age":44.5,"timestamp":"t"})");
  store("2025-03-04", "resilience", R"({"day":"2025-03-04"})");
  auto r = commands_.invoke("get_oura_vascular_history",
                            {{"request", {{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}}}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"([{"day":"2025-03-03","vascular_age":44.5,"timestamp":"t"},)"
                R"({"day":"2025-03-01","vascular_age":45.0,"timestamp":"2025-03-01"}])");
  // The request may also be an array holding start and end by position. The end is inclusive:
  // 2025-03-03 is returned, while 2025-03-02 drops out for its null age.
  auto positional = commands_.invoke("get_oura_vascular_history", {{"request", {"2025-03-02", "2025-03-03"}}});
  ASSERT_THAT(positional, IsOk());
  EXPECT_EQ(*positional, R"([{"day":"2025-03-03","vascular_age":44.5,"timestamp":"t"}])");
}

// Bad dates are refused before a request goes out. An empty date has its own message; a day that
// does not exist (2025-02-30), a date with a time and a slashed date are format errors that name
// the start or the end.
TEST_F(Histories, VascularErrors) {
  struct Case {
    std::string start, end, error;
  } cases[] = {
      {"", "2025-03-01", "Start and end dates cannot be empty"},
      {"2025-02-30", "2025-03-01", "Invalid start date format: "},
      {"2025-02-01T10:00:00", "2025-03-01", "Invalid start date format: "},
      {"2025-02-01", "03/01", "Invalid end date format: "},
  };
  for (const auto& c : cases) {
    auto r = commands_.invoke("get_oura_vascular_history", {{"request", {{"startDate", c.start}, {"endDate", c.end}}}});
    ASSERT_FALSE(r);
    EXPECT_THAT(r, HasError(StartsWith(c.error)));
  }
  // Has to stand before the call below, which does go to the service: no GET so far shows that the
  // four cases ended in the date check.
  EXPECT_TRUE(rest_gets().empty());
  rest_->server().fail({.method = "GET", .status = 401, .body = R"({"message":"no"})"});
  auto denied = commands_.invoke("get_oura_vascular_history", {{"request", {"2025-03-01", "2025-03-02"}}});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text(), R"(Supabase API error: 401 Unauthorized - {"message":"no"})");
}

// Adding 1499 days to 2020-01-01 gives 1500 rows with both ends. The years 2020 to 2023 hold 1461
// days, which leaves 38 past 2024-01-01, so the newest day is 2024-02-08. The paging test below
// shows requests for 1000 rows at a time, so one page could not hold this history.
TEST_F(Histories, LongHistoriesComeBackWhole) {
  exec(R"(INSERT INTO oura_data (date, cardiovascular_age)
          SELECT d::date, jsonb_build_object('day', to_char(d, 'YYYY-MM-DD'), 'vascular_age', 40)
          FROM generate_series('2020-01-01'::date, '2020-01-01'::date + 1499, '1 day') AS d)");
  auto r = commands_.invoke("get_oura_vascular_history", {{"request", {"2000-01-01", "2099-12-31"}}});
  ASSERT_THAT(r, IsOk());
  auto v = json::Value::parse(*r);
  ASSERT_EQ(v.size(), 1500u);
  EXPECT_EQ(v.front()["day"], "2024-02-08");
  EXPECT_EQ(v.back()["day"], "2020-01-01");
}

// Behind a service whose row cap lies below the page size both histories read
// every stored day, newest first, each page starting where the last range ended.
TEST_F(Histories, HistoriesAreReadWholeBehindACapBelowThePageSize) {
  // Answers from scripted rows instead of the test database, so that the row cap and the treatment
  // of ranges can be set for each case.
  test::HttpServer server;
  {
    auto s = store::Store::open("halvo_supabase_store.json");
    ASSERT_THAT(s, IsOk());
    (*s)->set("SUPABASE_URL", server.base_url());
    ASSERT_TRUE((*s)->save());
  }
  // Day n counted back from 2025-12-31, as the service sorts them.
  auto day = [](long n) {
    return time::format_date(time::add_days(time::Date{std::chrono::year(2025) / 12 / 31}, -n));
  };
  std::vector<std::string> resilience, vascular;
  // The ids r0, r1 and so on carry each row's position, so the check below can tell a skipped,
  // repeated or misplaced row.
  for (long i = 0; i < test::kCappedRows; ++i) {
    resilience.push_back(fmt::format(R"({{"date":"{0}","resilience":{{"id":"r{1}","day":"{0}","level":"solid"}}}})",
                                     day(i), i));
    vascular.push_back(
        fmt::format(R"({{"date":"{0}","cardiovascular_age":{{"day":"{0}","vascular_age":40}}}})", day(i)));
  }
  for (const auto& c : test::capped_listings()) {
    server.on("GET", "/rest/v1/oura_data", test::paged_listing(resilience, c.rules));
    // Drops the requests of the read before, so that request_count covers this read alone.
    server.clear_requests();
    auto r = commands_.invoke("get_oura_resilience_history", {{"startDate", "2000-01-01"}, {"endDate", "2099-12-31"}});
    ASSERT_THAT(r, IsOk()) << c.name;
    auto got = json::Value::parse(*r);
    ASSERT_EQ(got.size(), resilience.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i]["id"], "r" + std::to_string(i)) << c.name;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;

    server.on("GET", "/rest/v1/oura_data", test::paged_listing(vascular, c.rules));
    server.clear_requests();
    r = commands_.invoke("get_oura_vascular_history", {{"request", {"2000-01-01", "2099-12-31"}}});
    ASSERT_THAT(r, IsOk()) << c.name;
    got = json::Value::parse(*r);
    ASSERT_EQ(got.size(), vascular.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i]["day"], day(static_cast<long>(i))) << c.name;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
  }
  // The capped page answered again is no end of the history.
  server.on("GET", "/rest/v1/oura_data", test::paged_listing(resilience, {.cap = 500, .repeats_from = 500}));
  // The first answer holds 500 rows, so the next request starts at row 500 and asks for 1000 rows,
  // up to 1499. The answer starts at row 0 again, and the command must fail rather than return a
  // doubled or shortened history.
  EXPECT_EQ(commands_.error("get_oura_resilience_history", {{"startDate", "2000-01-01"}, {"endDate", "2099-12-31"}}),
            "❌ Fehler beim Parsen der JSON-Antwort: Paging stopped: asked for rows 500-1499, the service answered "
            "rows from 0 (Range ignored)");
}

}  // namespace
}  // namespace halvo::oura
