// The nutrition sync and the stored rows against the throwaway PostgreSQL and
// the loopback service; the decimal form of the totals on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domains/health/yazio/commands/nutrition_decimal.h"
#include "domains/health/yazio/commands/nutrition_store.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/fake_yazio.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/register.h"
#include "testkit/pg.h"
#include "testkit/temp.h"
#include "testkit/test_pool.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::yazio;
using Json = json::Value;

namespace {

// Totals are doubles but are stored as decimals. The rows pin the rounding to 16 significant
// digits (0.1 + 0.2 gives 0.3), the loss of the sign on zero, plain notation without exponent, and
// 28 places at most: 0.5e-28 rounds up to the last place, 1e-29 drops to 0.
TEST(NutritionDecimal, KeepsTheDigitsAFloatCarries) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"},          {1850.7, "1850.7"},     {0.1 + 0.2, "0.3"},    {0.0, "0"},
               {-0.0, "0"},           {2000.0, "2000"},       {-100.25, "-100.25"},  {1270.5, "1270.5"},
               {1e20, "100000000000000000000"}, {123456789.123456789, "123456789.1234568"},
               {5e-324, "0"},         {0.5e-28, "0.0000000000000000000000000001"}, {1e-29, "0"}};
  // A refused value turns into the word none, so it shows up as a mismatch with its number.
  for (const auto& c : cases) EXPECT_EQ(nutrition_decimal(c.value).value_or("none"), c.text) << c.value;
  EXPECT_FALSE(nutrition_decimal(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(nutrition_decimal(std::nan("")));
  // The largest accepted magnitude lies between 7.9e28 and 1e29; beyond it there is no value,
  // rather than a clipped one.
  EXPECT_FALSE(nutrition_decimal(1e29));
  EXPECT_TRUE(nutrition_decimal(7.9e28));
}

// Runs the registered commands against a real table and the fake service. Member order matters:
// env_ reads the base URL of fake_ in its constructor, so fake_ has to be declared before it, and
// commands_, declared last, is destroyed before the things it works with.
class NutritionSync : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    pool_ = test::use_test_pg_pool();
    url_ = test::fresh_database_url();
    // The tests count rows and expect a first sync to find none, so the table has to start empty.
    test::truncate_tables(url_, {"yazio_nutrition"});
    commands_.bind(register_yazio_commands);
    // A sync without stored credentials stops at once, so each test starts with a pair in place.
    ASSERT_TRUE(store_yazio_credentials("anna", "pw"));
  }
  // Takes the request as an object or as an array, since both forms are accepted by the command.
  Json sync(Json request) { return commands_.ok_json("sync_yazio_nutrition_data", {{"request", std::move(request)}}); }

  test::ScopedDataDirs dirs_;
  test::FakeYazio fake_;
  test::YazioEnv env_{fake_};
  std::shared_ptr<db::Pool> pool_;
  std::string url_;
  test::CommandHarness commands_{test::process_outside(), {}};
};

TEST_F(NutritionSync, StoresTheDayOnceAndOverwritesWhenForced) {
  fake_.set("/user/widgets/daily-summary", test::summary_body(450, 700, 0, 120.5, 2000, 0.1, 0.2));
  auto r =
      commands_.invoke("sync_yazio_nutrition_data", {{"request", {{"date", "2024-01-15"}, {"force_sync", false}}}});
  ASSERT_THAT(r, IsOk());
  // 450 + 700 + 0 + 120.5 = 1270.5 calories. Protein is the raw double sum of 0.1 and 0.2, so the
  // answer shows its binary tail, while the row below holds 0.3.
  EXPECT_EQ(*r,
            R"({"success":true,"message":"Successfully synced nutrition data for 2024-01-15","data_synced":true,)"
            R"("date":"2024-01-15","total_calories":1270.5,"protein":0.30000000000000004,"fat":8.0,"carbs":6.0})");
  auto row = test::query(url_, "SELECT id, total_calories::text, protein::text, created_at, updated_at FROM yazio_nutrition");
  ASSERT_EQ(row.rows.size(), 1u);
  EXPECT_EQ(row.at(0, "protein"), "0.3");
  EXPECT_EQ(row.at(0, "total_calories"), "1270.5");

  const auto reads = fake_.server.request_count();
  // A null force_sync counts as false, so the existing row ends the command; the zeros are
  // fillers, not the stored totals.
  EXPECT_EQ(
      commands_.invoke("sync_yazio_nutrition_data", {{"request", {{"date", "2024-01-15"}, {"force_sync", nullptr}}}}),
      R"({"success":true,"message":"Data for 2024-01-15 already exists in database. Use force_sync=true to overwrite.",)"
      R"("data_synced":false,"date":"2024-01-15","total_calories":0.0,"protein":0.0,"fat":0.0,"carbs":0.0})");
  EXPECT_EQ(fake_.server.request_count(), reads);  // no request to the service

  // A negative meal is accepted as long as the day's total stays above zero: -100 + 250 = 150.
  fake_.set("/user/widgets/daily-summary", test::summary_body(-100, 250, 0, 0, 2000));
  // In the array form the date comes first and the force flag second. The timestamp falls on the
  // same UTC day, so it hits the row already stored.
  auto forced = sync(Json::array({"2024-01-15T10:00:00Z", true}));
  EXPECT_EQ(forced["total_calories"], 150.0);
  auto after = test::query(url_, "SELECT id, total_calories::text, created_at, updated_at FROM yazio_nutrition");
  ASSERT_EQ(after.rows.size(), 1u);
  // Forcing updates the row in place: id and creation time stay, only the update time and the
  // values move.
  EXPECT_EQ(after.at(0, "id"), row.at(0, "id"));
  EXPECT_EQ(after.at(0, "created_at"), row.at(0, "created_at"));
  EXPECT_NE(after.at(0, "updated_at"), row.at(0, "updated_at"));
  EXPECT_EQ(after.at(0, "total_calories"), "150");

  // 23:30 at -05:00 is 04:30 UTC on the next day. That day goes into the request and the answer,
  // and it has no row yet, so no force is needed.
  EXPECT_EQ(sync({{"date", "2024-01-15T23:30:00-05:00"}})["date"], "2024-01-16");
  EXPECT_EQ(fake_.reads().back().target, "/v15/user/widgets/daily-summary?date=2024-01-16");
}

TEST_F(NutritionSync, IncompleteDaysAndFailuresStoreNothing) {
  // In turn: a total of zero, a goal of zero despite 500 calories eaten, and a total of -300 + 100
  // = -200.
  struct Case {
    std::string body;
  } incomplete[] = {{test::summary_body(0, 0, 0, 0, 2000)}, {test::summary_body(500, 0, 0, 0, 0)},
                    {test::summary_body(-300, 100, 0, 0, 2000)}};
  for (const auto& c : incomplete) {
    fake_.set("/user/widgets/daily-summary", c.body);
    // Forcing skips the check for an existing row, not the one for completeness.
    auto r = sync({{"date", "2024-02-01"}, {"force_sync", true}});
    EXPECT_EQ(r["success"], false);
    EXPECT_EQ(r["message"], "Data for 2024-02-01 is incomplete. Not syncing to database.");
    EXPECT_EQ(r["data_synced"], false);
  }
  EXPECT_EQ(test::count_rows(url_, "yazio_nutrition"), 0);

  // A total that is not finite is an error, not a zero.
  fake_.set("/user/widgets/daily-summary", test::summary_body(1e308, 1e308, 0, 0, 2000));
  // Each meal is finite, but 1e308 + 1e308 overflows to infinity. That is above zero, so the day
  // passes as complete and is stopped only when the total is turned into a decimal.
  auto inf = commands_.invoke("sync_yazio_nutrition_data", {{"request", {{"date", "2024-02-01"}}}});
  ASSERT_FALSE(inf);
  EXPECT_EQ(inf.error().text(), "Failed to store data in Supabase: Invalid total: total_calories inf is not a finite number");
  EXPECT_EQ(test::count_rows(url_, "yazio_nutrition"), 0);

  EXPECT_EQ(commands_.error("sync_yazio_nutrition_data", {{"request", {{"date", "15.01.2024"}}}}),
            "Invalid date format: 15.01.2024. Expected RFC3339 (2024-01-15T00:00:00Z) or simple date (2024-01-15)");
  EXPECT_EQ(commands_.error("sync_yazio_nutrition_data", {{"request", {{"force_sync", "yes"}}}}),
            "invalid args `request` for command `sync_yazio_nutrition_data`: invalid type: string \"yes\", expected a "
            "boolean");
  // The failure is set for one request only, so a silent second attempt would get past it and end
  // in another text.
  fake_.server.fail({.path = "/v15/user/widgets/daily-summary", .status = 401, .times = 1});
  EXPECT_EQ(commands_.error("sync_yazio_nutrition_data", {{"request", {{"date", "2024-02-01"}}}}),
            "Failed to get daily summary: HTTP error: 401 Unauthorized");

  // Without a pool the existing-row check passes silently; the write reports it.
  fake_.set("/user/widgets/daily-summary", test::summary_body(100, 0, 0, 0, 2000));
  // Nothing has been stored for this date so far, so the failing pool is what decides the result.
  // The sync puts its own prefix before the pool's text; the plain read below does not.
  PoolSource none = [] { return Result<std::shared_ptr<db::Pool>>(fail(std::string(db::kPoolNotInitialized))); };
  auto no_pool = sync_nutrition_day({"2024-02-01", false}, yazio_options(test::process_outside()), none);
  EXPECT_EQ(no_pool.error().text(),
            "Failed to store data in Supabase: DB Pool error: DB-Pool ist nicht initialisiert. Bitte "
            "init_pg_pool_from_store() aufrufen.");
  EXPECT_EQ(get_yazio_stored_data(std::nullopt, none).error().text(),
            "DB Pool error: DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.");

  // The date is malformed too, yet the missing credentials are reported: they are checked before
  // the date is parsed.
  ASSERT_TRUE(clear_yazio_credentials());
  EXPECT_EQ(commands_.error("sync_yazio_nutrition_data", {{"request", {{"date", "bad"}}}}),
            "No Yazio credentials found. Please configure your credentials first.");
}

TEST_F(NutritionSync, StoredRowsAreListedNewestFirst) {
  EXPECT_EQ(commands_.invoke("get_yazio_stored_data", Json::object()), R"({"count":0,"data":[]})");
  // 45 days from 2024-01-01 to 2024-02-14. The list stops at 30 rows, so it ends at 2024-01-16,
  // and 2024-01-15 (n = 14, 1014 calories) can be reached only by asking for it.
  test::exec_sql(url_,
                 "INSERT INTO yazio_nutrition (date, total_calories, protein, fat, carbs, created_at, updated_at) "
                 "SELECT DATE '2024-01-01' + n, 1000 + n, 0.3, 50, 200.25, TIMESTAMPTZ '2024-01-15 20:41:07+00', "
                 "TIMESTAMPTZ '2024-01-15 20:41:07.123456+00' FROM generate_series(0, 44) AS n");
  auto all = commands_.ok_json("get_yazio_stored_data", {{"date", nullptr}});
  EXPECT_EQ(all["count"], 30);
  ASSERT_EQ(all["data"].size(), 30u);
  EXPECT_EQ(all["data"][0]["date"], "2024-02-14");
  EXPECT_EQ(all["data"][29]["date"], "2024-01-16");

  auto one = commands_.invoke("get_yazio_stored_data", {{"date", "2024-01-15"}});
  ASSERT_THAT(one, IsOk());
  auto parsed = Json::parse(*one);
  ASSERT_EQ(parsed["count"], 1);
  auto id = parsed["data"][0]["id"].get<std::string>();
  // The id is generated, so it is taken from the answer itself. Members come in alphabetical
  // order, and a time on the whole second is written without a fraction.
  EXPECT_EQ(*one, R"({"count":1,"data":[{"carbs":200.25,"created_at":"2024-01-15T20:41:07Z","date":"2024-01-15","fat":50.0,"id":")" +
                      id + R"(","protein":0.3,"total_calories":1014.0,"updated_at":"2024-01-15T20:41:07.123456Z"}]})");
  EXPECT_EQ(commands_.invoke("get_yazio_stored_data", {{"date", "2023-01-15"}}), R"({"count":0,"data":[]})");
  // This command takes a plain date only; a timestamp, which the sync accepts, is refused here.
  for (std::string bad : {"2024-01-15T00:00:00Z", ""})
    EXPECT_TRUE(
        commands_.error("get_yazio_stored_data", {{"date", bad}}).starts_with("Failed to parse date '" + bad + "': "))
        << commands_.error("get_yazio_stored_data", {{"date", bad}});
}

}  // namespace
