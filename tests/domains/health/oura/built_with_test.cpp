// The Oura rooms reach the service, the hosted database and the clock through what they are
// built with: settings of their own name the loopback services while the process environment
// names a dead address and no database, and every request goes through the client handed in.
#include <gtest/gtest.h>

#include <atomic>

#include "domains/health/oura/register.h"
#include "oura_sync_fixture.h"
#include "platform/shell/dispatcher.h"
#include "support/time/calendar.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using namespace std::chrono_literals;
using ::testing::StartsWith;

// Sends through another client and counts what went through it.
class CountingClient final : public http::Client {
 public:
  explicit CountingClient(std::shared_ptr<http::Client> inner) : inner_(std::move(inner)) {}
  Result<http::Response> send(const http::Request& request) override {
    ++sent_;
    return inner_->send(request);
  }
  std::vector<Result<http::Response>> send_all(const std::vector<http::Request>& requests) override {
    sent_ += requests.size();
    return inner_->send_all(requests);
  }
  std::size_t sent() const { return sent_; }

 private:
  std::shared_ptr<http::Client> inner_;
  std::atomic<std::size_t> sent_ = 0;
};

class OuraBuiltWith : public OuraSyncTest {
 protected:
  void SetUp() override {
    OuraSyncTest::SetUp();
    if (IsSkipped()) return;
    settings_.set("HALVO_OURA_BASE_URL", oura_.base_url());
    settings_.set("SUPABASE_URL", rest_->base_url());
    settings_.set("SUPABASE_KEY", rest_->api_key());
    // What the process environment says from here on: the room must not listen to it.
    envs_.push_back(std::make_unique<env::ScopedOverride>("HALVO_OURA_BASE_URL", test::HttpServer::refused_base_url()));
    envs_.push_back(std::make_unique<env::ScopedOverride>("SUPABASE_URL", std::nullopt));
    envs_.push_back(std::make_unique<env::ScopedOverride>("SUPABASE_KEY", std::nullopt));
    envs_.push_back(std::make_unique<env::ScopedOverride>("HALVO_OURA_RATE_LIMIT", std::nullopt));
    envs_.push_back(std::make_unique<env::ScopedOverride>("OURA_SYNC_LOOKBACK_DAYS", std::nullopt));
    oura_.answer_data("daily_readiness", "", R"({"id":"r","score":80})");
  }

  // The room, built with these settings, this client and this clock.
  void bind() {
    commands_.bind([this](shell::Dispatcher& d) {
      register_oura_sync_commands(d, test::db_outside(test::process_outside().with_settings(settings_).with_http(client_).with_clock(clock_)));
    });
  }

  std::size_t served() { return oura_.server().request_count() + rest_->server().requests().size(); }

  test::FixedSettings settings_;
  std::shared_ptr<CountingClient> client_ = std::make_shared<CountingClient>(test::process_outside().http());
  time::TestClock clock_{time::start_of_day_utc(std::chrono::year(2024) / 3 / 10) + 12h};
  test::CommandHarness commands_;
};

TEST_F(OuraBuiltWith, ADaySyncReachesTheServicesItsSettingsNameThroughItsClient) {
  bind();
  auto r = commands_.invoke("sync_oura_data");
  ASSERT_THAT(r, IsOk());
  EXPECT_THAT(*r, StartsWith(R"({"status":"NewEntrySaved")"));
  EXPECT_EQ(sql("SELECT date::text || ' ' || (readiness->>'id') FROM oura_data"), "2024-03-10 r");  // the clock's day
  EXPECT_EQ(oura_.server().request_count(), 15u);
  EXPECT_EQ(client_->sent(), served());  // the newest stored day and the upsert besides
  EXPECT_EQ(client_->sent(), 17u);
}

// The smart sync's look-back and the hosted database come from the room's settings too: two
// days back and today, where the default would reach back ninety.
TEST_F(OuraBuiltWith, ASmartSyncLooksBackAsItsSettingsSay) {
  settings_.set("OURA_SYNC_LOOKBACK_DAYS", "2");
  bind();
  auto r = commands_.invoke("sync_oura_smart", {{"mode", "recent"}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, R"("Sync beendet: 3 neue Tage verarbeitet")");
  EXPECT_EQ(sql("SELECT string_agg(date::text, ',' ORDER BY date) FROM oura_data"), "2024-03-08,2024-03-09,2024-03-10");
  EXPECT_EQ(client_->sent(), served());
}

// The pace of the requests is the room's setting: with ten in any second, a day's fifteen go
// out as ten and five, and a service that counts as the real one refuses none of them.
TEST_F(OuraBuiltWith, ItsRequestsKeepThePaceItsSettingsSet) {
  settings_.set("HALVO_OURA_RATE_LIMIT", "10/1");
  oura_.limit_rate(10, 1s);
  bind();
  auto r = commands_.invoke("sync_oura_data");
  ASSERT_THAT(r, IsOk());
  EXPECT_THAT(*r, StartsWith(R"({"status":"NewEntrySaved")"));
  EXPECT_EQ(oura_.refused_by_rate(), 0u);
  EXPECT_EQ(oura_.server().request_count(), 15u);
}

}  // namespace
}  // namespace halvo::oura
