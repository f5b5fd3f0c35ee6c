// A client paced by a rate limiter: the groups its requests go out in, the waits between them
// (on a clock that never sleeps), the order of the results, that only requests that reached
// the service count, that no wait outlasts a request's time limit, and the setting that gives
// a service its pace.
#include "platform/http/paced_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/http/fake_client.h"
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

// Answers by the last part of the address: "ok" 200, "busy" 429, "refused" a failure before
// the request went out, "late" a time-out after it had gone out.
Result<Response> by_path(const Request& r) {
  const std::string what = r.url.substr(r.url.rfind('/') + 1);
  if (what == "busy") return FakeClient::reply(429, "{}");
  if (what == "refused")
    return fail(ErrorKind::Unavailable, "error sending request for url (" + r.url +
                                            "): error trying to connect: tcp connect error: Connection refused");
  if (what == "late") return fail("error sending request for url (" + r.url + "): operation timed out");
  return FakeClient::reply(200, "{}");
}

std::vector<Request> asking(std::initializer_list<const char*> paths) {
  std::vector<Request> out;
  for (const char* p : paths) out.push_back(Request::get(std::string("http://127.0.0.1:9/") + p));
  return out;
}

TEST(PacedClient, OnlyRequestsThatReachedTheServiceCountInTheWindow) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> first;  // sent together, the window holding three
    std::chrono::nanoseconds next_waits;      // what the next request then waits
  } cases[] = {
      {"a reply, a refusal and a time-out after sending all count", {"ok", "busy", "late"}, 100s},
      {"one that never went out does not", {"ok", "refused", "busy"}, 0s},
      {"none went out", {"refused", "refused", "refused"}, 0s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::StepClock clock;
    const auto t0 = clock.now();
    sync::RateLimiter limiter(clock);
    FakeClient inner(by_path);
    PacedClient paced(inner, limiter, {3, 100s});  // a window within the default time limit
    auto replies = paced.send_all(asking(c.first));
    ASSERT_EQ(replies.size(), 3u);
    ASSERT_THAT(paced.send(Request::get("http://127.0.0.1:9/ok")), IsOk());
    EXPECT_EQ(clock.now() - t0, c.next_waits);
    EXPECT_EQ(inner.requests().size(), 4u);
  }

  // However many fail unsent, one after the other or together, the window stays free.
  test::StepClock clock;
  const auto t0 = clock.now();
  sync::RateLimiter limiter(clock);
  FakeClient inner(by_path);
  PacedClient paced(inner, limiter, {2, 1h});
  for (int i = 0; i < 100; ++i) {
    EXPECT_THAT(paced.send(Request::get("http://127.0.0.1:9/refused")), HasError(::testing::HasSubstr("refused")));
    EXPECT_EQ(paced.send_all(asking({"refused", "refused", "refused"})).size(), 3u);
  }
  EXPECT_EQ(inner.requests().size(), 400u);
  EXPECT_EQ(clock.now(), t0);
  EXPECT_THAT(paced.send_all(asking({"ok", "ok"})), ::testing::Each(IsOk()));
  EXPECT_EQ(clock.now(), t0);
}

// A request waits for the window no longer than its own time limit: it then fails unsent, and
// one that finds room in time goes out with the time it has left.
TEST(PacedClient, NoWaitOutlastsTheRequestsTimeLimit) {
  const auto with_limit = [](const char* path, std::chrono::milliseconds limit) {
    Request r = Request::get(std::string("http://127.0.0.1:9/") + path);
    r.timeout = limit;
    return r;
  };
  test::StepClock clock;
  const auto t0 = clock.now();
  sync::RateLimiter limiter(clock);
  FakeClient inner(by_path);
  PacedClient paced(inner, limiter, {1, 10s});
  ASSERT_THAT(paced.send(with_limit("ok", 5s)), IsOk());  // the window is full until t0 + 10 s
  EXPECT_EQ(inner.requests().back().timeout, 5s);         // as asked: it found room at once

  auto alone = paced.send(with_limit("short", 4s));
  EXPECT_THAT(alone, HasError("error sending request for url (http://127.0.0.1:9/short): operation timed out "
                              "waiting for the rate limit"));
  EXPECT_TRUE(alone.error().is(ErrorKind::TimedOut));
  EXPECT_EQ(clock.now(), t0 + 4s);
  EXPECT_EQ(inner.requests().size(), 1u);

  // Together: the short one fails at its limit, the others go out as the window makes room,
  // each with what is left of its limit; the results stay in the order asked.
  const auto asked = clock.now();  // t0 + 4 s
  auto replies = paced.send_all({with_limit("a", 30s), with_limit("short", 2s), with_limit("b", 30s)});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_THAT(replies[0], IsOk());
  EXPECT_THAT(replies[1], HasError(::testing::EndsWith("operation timed out waiting for the rate limit")));
  EXPECT_THAT(replies[2], IsOk());
  EXPECT_EQ(clock.now(), t0 + 20s);
  const auto sent = inner.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].url, "http://127.0.0.1:9/a");
  EXPECT_EQ(sent[1].timeout, 30s - (t0 + 10s - asked));
  EXPECT_EQ(sent[2].url, "http://127.0.0.1:9/b");
  EXPECT_EQ(sent[2].timeout, 30s - (t0 + 20s - asked));
  EXPECT_EQ(clock.waits(), (std::vector<sync::RateLimiter::TimePoint>{t0 + 4s, asked + 2s, t0 + 10s, t0 + 20s}));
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
      EXPECT_EQ(got.error().text(), "HALVO_OURA_RATE_LIMIT: `" + *c.value +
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
