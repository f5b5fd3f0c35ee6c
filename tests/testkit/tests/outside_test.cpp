// test::outside(): fakes but for the runner, so that no test reaches a service
// or reads a setting of the machine it runs on unless it says so.
#include "testkit/outside.h"

#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/http/http.h"
#include "platform/process/process.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "testkit/http_server.h"
#include "testkit/result_matchers.h"

namespace halvo::test {
namespace {

// The real client is sent to a port that refuses, and the fake has to give the same kind and text,
// so code that looks at the error cannot tell the two apart.
TEST(TestOutside, RefusesEveryRequestAsAClosedPortDoes) {
  http::Request request;
  request.method = "GET";
  request.url = HttpServer::refused_base_url() + "/x";
  const auto real = http::default_client()->send(request);
  const auto fake = outside().http()->send(request);
  ASSERT_FALSE(real.has_value());
  EXPECT_THAT(fake, HasError(ErrorKind::Unavailable, real.error().text()));

  // Whatever the address: the request never goes out.
  HttpServer server;
  // A live server with a matching route makes the check strict: a request that did go out would
  // succeed and raise the count above zero.
  server.on("GET", "/x", 200, "served");
  request.url = server.base_url() + "/x";
  // A batch gives one reply for each request, each with its own error, even when the two requests
  // are equal.
  const auto replies = outside().http()->send_all({request, request});
  ASSERT_EQ(replies.size(), 2u);
  for (const auto& r : replies) EXPECT_THAT(r, HasErrorKind(ErrorKind::Unavailable));
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(TestOutside, ReadsNoProcessEnvironment) {
  // The overrides put both settings into the environment, so the checks below fail if the fake
  // looks there instead of falling back to its defaults.
  env::ScopedOverride address("HALVO_SWITCHBOT_BASE_URL", "http://127.0.0.1:9");
  env::ScopedOverride limit("HALVO_SWITCHBOT_TIMEOUT_MS", "1500");
  EXPECT_EQ(outside().setting().get("HALVO_SWITCHBOT_BASE_URL"), std::nullopt);
  EXPECT_EQ(outside().base_url("switchbot"), "https://api.switch-bot.com");
  EXPECT_EQ(outside().timeout("switchbot"), http::timeout_setting("switchbot", no_settings()));

  const FixedSettings settings{{"HALVO_SWITCHBOT_BASE_URL", "http://127.0.0.1:7/"}};
  const Outside loopback = loopback_outside(settings);
  EXPECT_EQ(loopback.base_url("switchbot"), "http://127.0.0.1:7");
  EXPECT_EQ(loopback.http(), http::default_client());
}

TEST(TestOutside, StandsItsClockAtOneInstantAndRunsRealChildren) {
  EXPECT_EQ(time::to_rfc3339(outside().time().now()), "2025-01-15T12:00:00+00:00");
  // Two readings are equal because the monotonic clock stands still as well; code that waits for
  // it to advance would not finish.
  EXPECT_EQ(outside().time().monotonic(), outside().time().monotonic());
  EXPECT_EQ(&outside().runner(), &process::system_runner());
}

}  // namespace
}  // namespace halvo::test
