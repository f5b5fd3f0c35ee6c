// The pace of the Oura requests against a loopback service that refuses as the real one
// documents its limit: a history of several days within the limit set by
// HALVO_OURA_RATE_LIMIT is refused nothing, each day whole, and its requests are spread as the
// limit asks (counted by their arrivals at the service). With the service out of reach, a
// history ends at once and holds no other call. And the setting's fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "domains/health/oura/register.h"
#include "domains/health/oura/sync/day_fetch.h"
#include "oura_sync_fixture.h"
#include "platform/shell/dispatcher.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/http_server.h"
#include "testkit/result_matchers.h"
#include "testkit/outside.h"

namespace halvo::oura {
namespace {

using namespace std::chrono_literals;

class OuraPacedSync : public OuraSyncTest {
 protected:
  void SetUp() override {
    OuraSyncTest::SetUp();
    commands_.bind([this](shell::Dispatcher& d) { register_oura_sync_commands(d, test::db_outside(test::process_outside().with_clock(clock_))); });
  }

  time::TestClock clock_{time::start_of_day_utc(std::chrono::year(2024) / 3 / 10) + 12h};
  test::CommandHarness commands_;
};

TEST_F(OuraPacedSync, AHistoryWithinTheLimitIsRefusedNothingAndSpreadOverItsWindows) {
  constexpr std::size_t kCount = 10;
  constexpr auto kWindow = 1s;
  env::ScopedOverride pace("HALVO_OURA_RATE_LIMIT", "10/1");
  oura_.limit_rate(kCount, kWindow);
  oura_.answer_data("daily_readiness", "", R"({"id":"r","score":80})");
  oura_.answer_data("daily_activity", "", R"({"id":"a","steps":100})");
  oura_.answer_data("daily_sleep", "", R"({"id":"s","score":71})");
  oura_.answer_data("workout", "", R"({"id":"w","activity":"running"})");
  // The first ten of a day go out together, as the window holds them.
  oura_.server().hold_until(static_cast<int>(kCount));

  auto r = commands_.invoke("sync_oura_history", {{"start", "2024-03-01"}, {"end", "2024-03-03"}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"({"status":"HistorySynced","data":{"start":"2024-03-01","end":"2024-03-03","imported_days":3}})");
  EXPECT_EQ(oura_.refused_by_rate(), 0u);
  EXPECT_EQ(oura_.server().request_count(), 45u);  // the fifteen of each day, nothing again
  EXPECT_TRUE(oura_.server().hold_reached());
  EXPECT_EQ(oura_.server().max_in_flight(), static_cast<int>(kCount));
  EXPECT_EQ(sql("SELECT count(*) FROM oura_data WHERE readiness->>'id' = 'r' AND activity->>'id' = 'a' "
                "AND sleep->>'id' = 's' AND jsonb_array_length(workout) = 1"),
            "3");

  // Counted at the service: no window of a second holds more than ten arrivals, so 45 of them
  // span at least four such windows.
  auto arrivals = oura_.arrivals();
  ASSERT_EQ(arrivals.size(), 45u);
  std::sort(arrivals.begin(), arrivals.end());
  for (std::size_t i = 0; i + kCount < arrivals.size(); ++i)
    EXPECT_GE(arrivals[i + kCount] - arrivals[i], kWindow) << "arrivals " << i << " to " << i + kCount;
  EXPECT_GE(arrivals.back() - arrivals.front(), 4 * kWindow);
}

// As on a train: nothing listens where Oura should be. Requests that never reached the
// service use none of its limit, so a history ends at its first day, saying why, and the calls
// beside it and after it answer at once, however small the limit. (The waits below only bound
// a hang.)
TEST_F(OuraPacedSync, OutOfReachAHistoryEndsAtOnceAndHoldsNoOtherCall) {
  env::ScopedOverride offline("HALVO_OURA_BASE_URL", test::HttpServer::refused_base_url());
  const std::string unreachable(kAllFetchesFailedText);
  const auto answer = [](std::future<Result<std::string>>& call) -> Result<std::string> {
    if (call.wait_for(60s) != std::future_status::ready) return fail("still running after a minute");
    return call.get();
  };
  {
    // Room for one day's fifteen requests in five seconds.
    env::ScopedOverride pace("HALVO_OURA_RATE_LIMIT", "15/5");
    auto history = commands_.start("sync_oura_history", {{"start", "2024-03-08"}, {"end", "2024-03-10"}});
    auto r = answer(history);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error().text(), "Oura nicht erreichbar: Verlauf bei 2024-03-08 abgebrochen, 0 Tage verarbeitet (" +
                             unreachable + ")");
  }
  // Room for fifteen in an hour: every day since 2015 asked, and today's sync beside it and
  // twice after it.
  env::ScopedOverride pace("HALVO_OURA_RATE_LIMIT", "15/3600");
  auto history = commands_.start("sync_oura_history", json::Value::object());
  auto today = commands_.start("sync_oura_data");
  auto r = answer(history);
  ASSERT_FALSE(r) << *r;
  EXPECT_EQ(r.error().text(), "Oura nicht erreichbar: Verlauf bei 2015-01-01 abgebrochen, 0 Tage verarbeitet (" +
                           unreachable + ")");
  for (int i = 0; i < 3; ++i) {
    if (i > 0) today = commands_.start("sync_oura_data");
    auto day = answer(today);
    ASSERT_FALSE(day) << *day;
    EXPECT_EQ(day.error().text(), unreachable) << "call " << i;
  }
  EXPECT_EQ(sql("SELECT count(*) FROM oura_data"), "0");
}

TEST(OuraRateLimit, TheSettingOrTheDocumentedLimit) {
  struct Case {
    std::optional<std::string> value;
    std::size_t count;
    std::chrono::nanoseconds window;
  } cases[] = {
      {std::nullopt, 5000, 300s}, {"", 5000, 300s},     {"10/2", 10, 2s},    {"5000/300", 5000, 300s},
      {"abc", 5000, 300s},        {"10", 5000, 300s},   {"0/5", 5000, 300s}, {"10/2s", 5000, 300s},
      {"-3/60", 5000, 300s},      {"10/2", 10, 2s},  // good again after bad ones
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    env::ScopedOverride e("HALVO_OURA_RATE_LIMIT", c.value);
    const sync::RateLimit limit = oura_rate_limit(test::process_outside().setting());
    EXPECT_EQ(limit.count, c.count);
    EXPECT_EQ(limit.window, c.window);
  }
}

}  // namespace
}  // namespace halvo::oura
