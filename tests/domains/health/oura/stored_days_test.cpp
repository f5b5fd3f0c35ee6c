// The token commands and the stored days read back through the REST interface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using Token = OuraHistoryTest;
using ::testing::StartsWith;

// Calls the commands by name and compares the JSON or error text they answer. The token tests set
// a value, read it through the command and, in the first test, also straight from the store. The
// stored day tests insert rows by SQL, read them through the REST server and check the recorded
// requests for path, query and key headers. Failures of the environment, the service and the
// arguments each have their own text.
TEST_F(Token, StoredAsGivenAndReadBack) {
  remove_token();
  auto none = commands_.invoke("get_oura_token");
  ASSERT_THAT(none, IsOk());
  EXPECT_EQ(*none, "null");

  // The spaces show that nothing is trimmed, and the empty text shows that an empty token is still
  // a token, answered as "" and not as null.
  for (std::string token : {" t ", ""}) {
    auto set = commands_.invoke("set_oura_token", {{"token", token}});
    ASSERT_THAT(set, IsOk());
    EXPECT_EQ(*set, "null");
    auto got = commands_.invoke("get_oura_token");
    ASSERT_THAT(got, IsOk());
    EXPECT_EQ(*got, json::quote(token));
    auto stored = read_oura_token();
    // Two questions in one: whether the read succeeded, and whether it found a token. The empty
    // token passes both.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(**stored, token);
  }
}

TEST_F(Token, OtherTypesReadAsNoneAndBadArgumentsLeaveTheToken) {
  // A stored number is answered like a missing token, not as an error.
  set_token(42);
  auto got = commands_.invoke("get_oura_token");
  ASSERT_THAT(got, IsOk());
  EXPECT_EQ(*got, "null");

  set_token("kept");
  // A missing, a numeric and a null token are all refused before the store is touched; the last
  // line of the test finds the earlier token in place.
  for (auto args : {json::Value::object(), json::Value{{"token", 5}}, json::Value{{"token", nullptr}}}) {
    auto r = commands_.invoke("set_oura_token", args);
    ASSERT_FALSE(r);
    EXPECT_THAT(r, HasError(StartsWith("invalid args `token` for command `set_oura_token`: ")));
  }
  EXPECT_EQ(commands_.ok("get_oura_token"), "\"kept\"");
}

using StoredDays = OuraHistoryTest;

TEST_F(StoredDays, EmptyTableAndMissingDateAreErrors) {
  auto latest = commands_.invoke("get_latest_oura_data");
  ASSERT_FALSE(latest);
  EXPECT_EQ(latest.error().text(), "Keine Daten gefunden");

  auto entry =
      commands_.invoke("fetch_oura_daily_entry",
                       {{"supabaseUrl", rest_->base_url()}, {"supabaseKey", rest_->api_key()}, {"date", "2024-03-07"}});
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error().text(), "Kein Eintrag für dieses Datum gefunden");
  auto gets = rest_gets();
  // One request for each command, so an empty answer is not asked for again.
  ASSERT_EQ(gets.size(), 2u);
  // The choice of the latest day is left to the server: newest date first, one row.
  EXPECT_EQ(gets[0].raw_query, "order=date.desc&limit=1");
  EXPECT_EQ(gets[1].path, "/rest/v1/oura_data");
  EXPECT_EQ(gets[1].raw_query, "date=eq.2024-03-07");
  EXPECT_EQ(gets[1].header("apikey"), rest_->api_key());
  EXPECT_EQ(gets[1].header("Authorization"), "Bearer " + rest_->api_key());
}

TEST_F(StoredDays, RowsComeBackAsRecordsInKeyOrder) {
  // The newer day has no activity, so it can only be chosen by its date.
  exec(R"(INSERT INTO oura_data (date, activity) VALUES ('2024-03-06', '{"steps": 100}'), ('2024-03-07', NULL))");
  auto latest = commands_.invoke("get_latest_oura_data");
  ASSERT_THAT(latest, IsOk());
  auto v = json::OrderedValue::parse(*latest);
  EXPECT_EQ(v["date"], "2024-03-07");
  std::vector<std::string> keys;
  for (auto& [k, _] : v.items()) keys.push_back(k);
  // The order is not alphabetical, and keys whose columns the insert left out are present too. A
  // new column has to be added here at its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"date", "activity", "cardiovascular_age", "readiness", "resilience",
                                             "sleep", "full_sleep", "spo2", "stress", "tag", "heartrate", "rest_mode",
                                             "session", "sleep_time", "vo2", "workout", "created_at", "synced_at"}));

  auto entry =
      commands_.invoke("fetch_oura_daily_entry",
                       {{"supabaseUrl", rest_->base_url()}, {"supabaseKey", rest_->api_key()}, {"date", "2024-03-06"}});
  ASSERT_THAT(entry, IsOk());
  auto day = json::Value::parse(*entry);
  EXPECT_EQ(day["date"], "2024-03-06");
  // The stored activity comes back as nested JSON, not as a text to be parsed again.
  EXPECT_EQ(day["activity"]["steps"], 100);
}

TEST_F(StoredDays, ErrorsOfTheEnvironmentTheServiceAndTheArguments) {
  {
    // The block ends the override, so the key is back for the requests below.
    env::ScopedOverride no_key("SUPABASE_KEY", std::nullopt);
    auto r = commands_.invoke("get_latest_oura_data");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "SUPABASE_KEY fehlt");
  }
  rest_->server().fail({.method = "GET", .status = 401, .body = "nope"});
  auto denied =
      commands_.invoke("fetch_oura_daily_entry",
                       {{"supabaseUrl", rest_->base_url()}, {"supabaseKey", rest_->api_key()}, {"date", "2024-03-06"}});
  ASSERT_FALSE(denied);
  // Status, reason phrase and the body of the answer all go into the text.
  EXPECT_EQ(denied.error().text(), "Supabase Fehler: 401 Unauthorized \u2013 nope");

  // The date is well formed, but February has no 30th, so it is refused as an argument.
  auto bad = commands_.invoke("fetch_oura_daily_entry",
                              {{"supabaseUrl", rest_->base_url()}, {"supabaseKey", "x"}, {"date", "2024-02-30"}});
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad, HasError(StartsWith("invalid args `date` for command `fetch_oura_daily_entry`: ")));
}

}  // namespace
}  // namespace halvo::oura
