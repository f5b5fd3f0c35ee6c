// A stored day kept in the table `oura_data` (jsonb columns) and read back: through the local
// REST server, as the sync reads its rows, and through SQL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "domains/health/oura/records/oura_records.h"
#include "domains/health/oura/sample_day.h"
#include "shared/rest/rest_client.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using ::testing::StartsWith;

class OuraDayStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    rest_ = std::make_unique<halvo::test::LocalRest>();
    halvo::test::truncate_tables(rest_->database_url(), {"oura_data"});
    client_ = std::make_unique<rest::RestClient>(rest_->base_url() + "/rest/v1", rest_->api_key(), http::default_client());
  }

  Result<std::vector<DailyOuraRecord>> stored(std::string_view date) {
    auto res = client_->send_checked(client_->get("/oura_data?date=eq." + std::string(date)));
    if (!res) return fail(res.error());
    return read_daily_oura_records_text(res->text());
  }

  std::unique_ptr<halvo::test::LocalRest> rest_;
  std::unique_ptr<rest::RestClient> client_;
};

TEST_F(OuraDayStorage, DayComesBackEqual) {
  auto day = json::from_text<DailyOuraRecord>(samples::full_day_json);
  ASSERT_THAT(day, IsOk());
  auto post = client_->post("/oura_data?on_conflict=date", write_daily_oura_record(*day));
  post.header("Prefer", "resolution=merge-duplicates");
  auto sent = client_->send_checked(post);
  ASSERT_THAT(sent, IsOk());

  auto rows = stored("2024-03-05");
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front(), *day);

  // The columns hold the members as jsonb; the row's own columns are skipped when read.
  const std::string url = rest_->database_url();
  EXPECT_EQ(halvo::test::query_value(url, "SELECT jsonb_typeof(tag) FROM oura_data"), "array");
  EXPECT_EQ(halvo::test::query_value(url, "SELECT full_sleep->'heart_rate'->'items'->>1 FROM oura_data"), std::nullopt);
  EXPECT_EQ(halvo::test::query_value(url, "SELECT day_finalized::text FROM oura_data"), "false");
  auto via_sql = halvo::test::query_value(url, "SELECT to_jsonb(o)::text FROM oura_data o");
  ASSERT_TRUE(via_sql);
  auto from_sql = json::from_text<DailyOuraRecord>(*via_sql);
  ASSERT_THAT(from_sql, IsOk());
  EXPECT_EQ(*from_sql, *day);

  // Written again over the stored row: the merge replaces, nothing is duplicated.
  day->tag.clear();
  day->activity.reset();
  auto again = client_->post("/oura_data?on_conflict=date", write_daily_oura_record(*day));
  again.header("Prefer", "resolution=merge-duplicates");
  ASSERT_TRUE(client_->send_checked(again));
  rows = stored("2024-03-05");
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front(), *day);
}

TEST_F(OuraDayStorage, RowsWithoutTheirListsFailToRead) {
  const std::string url = rest_->database_url();
  // The table keeps the lists from being null; a row that holds one anyway fails to read.
  EXPECT_ANY_THROW(halvo::test::exec_sql(
      url, "INSERT INTO oura_data (date, tag, session, workout) VALUES ('2024-03-06', NULL, '[]', '[]')"));
  halvo::test::exec_sql(url, "INSERT INTO oura_data (date) VALUES ('2024-03-06')");
  EXPECT_EQ(halvo::test::query_value(url, "SELECT tag::text FROM oura_data WHERE date = '2024-03-06'"), "[]");
  auto rows = read_daily_oura_records_text(
      R"([{"date":"2024-03-06","tag":null,"session":[],"workout":[],"created_at":"2024-03-06T00:00:00Z",)"
      R"("synced_at":"2024-03-06T00:00:00Z"}])");
  ASSERT_FALSE(rows);
  EXPECT_THAT(rows, HasError(StartsWith("invalid type: null, expected a sequence at line ")));

  // A row that another writer started (only the rest-mode columns) reads with empty lists.
  halvo::test::exec_sql(url,
                 "INSERT INTO oura_data (date, rest_mode, synced_at, day_finalized) "
                 "VALUES ('2024-03-07', '{\"id\":\"rm\",\"end_time\":null}'::jsonb, NOW(), FALSE)");
  rows = stored("2024-03-07");
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_TRUE(rows->front().tag.empty());
  ASSERT_TRUE(rows->front().rest_mode);
  EXPECT_EQ(rows->front().rest_mode->id, "rm");

  // The answer of the smart sync's date query.
  auto res = client_->send_checked(client_->get("/oura_data?select=date&date=gte.2024-03-01&date=lte.2024-03-31&order=date.asc"));
  ASSERT_THAT(res, IsOk());
  auto dates = read_row_list_text(res->text());
  ASSERT_THAT(dates, IsOk());
  ASSERT_EQ(dates->size(), 2u);
  EXPECT_EQ((*dates)[1].date, std::chrono::year(2024) / 3 / 7);
}

// Rows whose sleep period or session names its kind under the service's key `type` as well
// (written by hand or by another writer) read back, the stored key's value first.
TEST_F(OuraDayStorage, RowsWithTheServicesKindKeyRead) {
  const std::string url = rest_->database_url();
  struct Case {
    const char* full_sleep;
    const char* session;
    std::optional<std::string> sleep_type, session_type;
  };
  const Case cases[] = {
      {R"({"type":"long_sleep","sleep_type":null})", R"([{"type":"breathing","session_type":null}])", "long_sleep",
       "breathing"},
      {R"({"sleep_type":"long_sleep","type":"late_nap"})", R"([{"session_type":"nap","type":"rest"}])", "long_sleep",
       "nap"},
      {R"({"type":"late_nap"})", R"([{"type":"rest"}])", "late_nap", "rest"},
      {R"({"sleep_type":null})", R"([{}])", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full_sleep);
    halvo::test::exec_sql(url, "DELETE FROM oura_data");
    halvo::test::exec_sql(url, std::string("INSERT INTO oura_data (date, full_sleep, session) VALUES ('2024-03-08', '") +
                                   c.full_sleep + "'::jsonb, '" + c.session + "'::jsonb)");
    auto rows = stored("2024-03-08");
    ASSERT_THAT(rows, IsOk());
    ASSERT_EQ(rows->size(), 1u);
    ASSERT_TRUE(rows->front().full_sleep);
    EXPECT_EQ(rows->front().full_sleep->sleep_type, c.sleep_type);
    ASSERT_EQ(rows->front().session.size(), 1u);
    EXPECT_EQ(rows->front().session[0].session_type, c.session_type);
  }
}

}  // namespace
}  // namespace halvo::oura
