// A client paced by a rate limiter: the groups its requests go out in, the waits between them
// (on a clock that never sleeps), the order of the results, and the setting that gives a
// service its pace.
#include "platform/http/paced_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/http/services.h"
#include "support/sync/mutex.h"
#include "testkit/result_matchers.h"
#include "testkit/step_clock.h"

namespace halvo::http {
namespace {

using namespace std::chrono_literals;

// Answers each request with its URL and notes the size of every group sent together.
class GroupingClient final : public Client {
 public:
  Result<Response> send(const Request& request) override {
    note(1);
    return answer(request);
  }
  std::vector<Result<Response>> send_all(const std::vector<Request>& requests) override {
    note(requests.size());
    std::vector<Result<Response>> out;
    for (const auto& r : requests) out.push_back(answer(r));
    return out;
  }
  std::vector<std::size_t> groups() const {
    sync::Lock lock(mutex_);
    return groups_;
  }

 private:
  static Result<Response> answer(const Request& r) {
    Response res;
    res.status = 200;
    res.body = r.url;
    return res;
  }
  void note(std::size_t n) {
    sync::Lock lock(mutex_);
    groups_.push_back(n);
  }
  mutable sync::Mutex mutex_;
  std::vector<std::size_t> groups_ HALVO_GUARDED_BY(mutex_);
};

std::vector<Request> numbered(int n) {
  std::vector<Request> out;
  for (int i = 0; i < n; ++i) out.push_back(Request::get("http://127.0.0.1:9/" + std::to_string(i)));
  return out;
}

TEST(PacedClient, SendsTogetherWhatTheWindowHoldsAndTheRestAsItMakesRoom) {
  struct Case {
    sync::RateLimit limit;
    std::vector<std::size_t> groups;
    std::chrono::nanoseconds waited;
  } cases[] = {
      {{20, 1s}, {15}, 0s},
      {{15, 1s}, {15}, 0s},
      {{10, 1s}, {10, 5}, 1s},
      {{4, 2s}, {4, 4, 4, 3}, 6s},
      {{1, 1s}, std::vector<std::size_t>(15, 1), 14s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit.count << " in " << c.limit.window.count() << " ns");
    test::StepClock clock;
    const auto t0 = clock.now();
    sync::RateLimiter limiter(clock);
    GroupingClient inner;
    PacedClient paced(inner, limiter, c.limit);
    auto replies = paced.send_all(numbered(15));
    ASSERT_EQ(replies.size(), 15u);
    for (std::size_t i = 0; i < replies.size(); ++i) {
      ASSERT_THAT(replies[i], IsOk());
      EXPECT_EQ(replies[i]->body, "http://127.0.0.1:9/" + std::to_string(i));
    }
    EXPECT_EQ(inner.groups(), c.groups);
    EXPECT_EQ(clock.now() - t0, c.waited);
  }
}

// Two clients on one limiter share its window: the second waits for the first one's requests.
TEST(PacedClient, ClientsOnOneLimiterShareItsWindow) {
  test::StepClock clock;
  const auto t0 = clock.now();
  sync::RateLimiter limiter(clock);
  GroupingClient a, b;
  PacedClient first(a, limiter, {3, 1s}), second(b, limiter, {3, 1s});
  ASSERT_EQ(first.send_all(numbered(2)).size(), 2u);
  ASSERT_THAT(second.send(Request::get("http://127.0.0.1:9/x")), IsOk());
  EXPECT_EQ(clock.now(), t0);
  ASSERT_THAT(second.send(Request::get("http://127.0.0.1:9/y")), IsOk());
  EXPECT_EQ(clock.now(), t0 + 1s);
  EXPECT_EQ(a.groups(), std::vector<std::size_t>{2});
  EXPECT_EQ(b.groups(), (std::vector<std::size_t>{1, 1}));
}

TEST(RateLimitSetting, NSecondsOrNoneOrAnErrorThatQuotesTheValue) {
  EXPECT_EQ(rate_limit_env_name("oura"), "HALVO_OURA_RATE_LIMIT");
  struct Case {
    std::optional<std::string> value;
    std::optional<std::pair<std::size_t, long long>> want;  // count, seconds
    bool error;
  } cases[] = {
      {std::nullopt, std::nullopt, false},
      {"", std::nullopt, false},
      {"5000/300", std::pair<std::size_t, long long>{5000, 300}, false},
      {"10/2", std::pair<std::size_t, long long>{10, 2}, false},
      {"1/9999999", std::pair<std::size_t, long long>{1, 9'999'999}, false},
      {"1000000000/1", std::pair<std::size_t, long long>{1'000'000'000, 1}, false},
      {"10", std::nullopt, true},
      {"10/", std::nullopt, true},
      {"/5", std::nullopt, true},
      {"0/5", std::nullopt, true},
      {"5/0", std::nullopt, true},
      {"-5/10", std::nullopt, true},
      {"+5/10", std::nullopt, true},
      {"5/-10", std::nullopt, true},
      {" 5/10", std::nullopt, true},
      {"5/10 ", std::nullopt, true},
      {"5/1.5", std::nullopt, true},
      {"5/10/2", std::nullopt, true},
      {"5 per 10", std::nullopt, true},
      {"1000000001/1", std::nullopt, true},
      {"1/10000000", std::nullopt, true},
      {"99999999999999999999999/1", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    env::ScopedOverride e("HALVO_OURA_RATE_LIMIT", c.value);
    auto got = rate_limit_setting("oura");
    if (c.error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "HALVO_OURA_RATE_LIMIT: `" + *c.value +
                                 "` is no rate limit of the form N/S (at most N requests in any S seconds)");
      continue;
    }
    ASSERT_THAT(got, IsOk());
    ASSERT_EQ(got->has_value(), c.want.has_value());
    if (!c.want) continue;
    EXPECT_EQ((*got)->count, c.want->first);
    EXPECT_EQ((*got)->window, std::chrono::seconds(c.want->second));
  }
}

}  // namespace
}  // namespace halvo::http
