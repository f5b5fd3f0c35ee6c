// What an Outside is made of: every part given, none null, and each with_* in
// place of one part keeping the others.
#include "platform/outside/outside.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "platform/http/fake_client.h"
#include "platform/process/process.h"
#include "support/time/clock.h"
#include "testkit/outside.h"

namespace halvo {
namespace {

// An Outside is made only with every part: `Outside{}` or one with a part left out does not compile.
static_assert(!std::is_default_constructible_v<Outside>);
static_assert(!std::is_constructible_v<Outside, std::shared_ptr<http::Client>>);
static_assert(!std::is_constructible_v<Outside, std::shared_ptr<http::Client>, process::Runner&, const env::Settings&>);
static_assert(std::is_constructible_v<Outside, std::shared_ptr<http::Client>, process::Runner&, const env::Settings&,
                                      const time::Clock&>);

TEST(Outside, RefusesAMissingHttpClient) {
  const test::FixedSettings settings;
  const time::TestClock clock;
  EXPECT_THROW(Outside(nullptr, process::system_runner(), settings, clock), std::invalid_argument);
  const Outside outside = test::outside();
  EXPECT_THROW((void)outside.with_http(nullptr), std::invalid_argument);
}

TEST(Outside, EachPartInPlaceKeepsTheOthers) {
  const Outside base = test::outside();
  const test::FixedSettings settings{{"HALVO_SWITCHBOT_BASE_URL", "http://127.0.0.1:9"}};
  const time::TestClock clock;
  auto client = std::make_shared<http::FakeClient>();
  process::FakeRunner runner;

  const Outside changed = base.with_settings(settings).with_clock(clock).with_http(client).with_runner(runner);
  EXPECT_EQ(&changed.setting(), &settings);
  EXPECT_EQ(&changed.time(), &clock);
  EXPECT_EQ(changed.http(), client);
  EXPECT_EQ(&changed.runner(), &runner);
  EXPECT_EQ(changed.base_url("switchbot"), "http://127.0.0.1:9");
  const auto options = changed.service("switchbot");
  EXPECT_EQ(options.http, client);
  EXPECT_EQ(options.clock, &clock);

  // The one it was made from is as it was.
  EXPECT_EQ(&base.setting(), &test::outside().setting());
  EXPECT_EQ(&base.time(), &test::outside().time());
  EXPECT_EQ(base.http(), test::outside().http());
  EXPECT_EQ(&base.runner(), &process::system_runner());
}

}  // namespace
}  // namespace halvo
