#pragma once
// A loopback Oura API for the sync tests: every usercollection endpoint, the bearer token
// checked (401 otherwise), fixture answers by endpoint and start date ({"data":[]} when none
// is given), later pages by their `next_token`, refusals with their own headers, forced
// statuses, bodies and delays per endpoint, a reply of its own for one endpoint and start date
// (a refused or stalled window), and the request log with the largest number of
// requests in flight (from HttpServer).
//
// The heart-rate endpoint is asked by instants, as the service documents it: its answer is
// chosen by the date of `start_datetime` (an answer for "" when the request names none: the
// service's own default window), and a `start_datetime` or `end_datetime` that is no RFC 3339
// date-time is refused with 422 and the service's validation envelope.
//
// With a rate limit (limit_rate) it counts requests as the service documents its limit: a
// request that finds `count` or more requests within the last `window` is refused with 429
// and the documented body, whatever it asks.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/sync/mutex.h"
#include "support/time/parse.h"
#include "testkit/http_server.h"

namespace halvo::test {

class FakeOura {
 public:
  explicit FakeOura(std::string token = "oura-test-token") : token_(std::move(token)) {
    server_.on("GET", "/v2/usercollection/*", [this](const RecordedRequest& req, Reply& reply) {
      const std::string endpoint = req.path.substr(std::string("/v2/usercollection/").size());
      sync::Lock lock(mutex_);
      if (over_rate_limit()) {
        reply.status = 429;
        reply.body = std::string(kRateLimitBody);
        return;
      }
      for (const std::string& key : {endpoint, std::string("*")}) {
        if (auto it = refusals_.find(key); it != refusals_.end()) {
          reply = it->second;
          return;
        }
      }
      if (auto it = window_replies_.find({endpoint, req.param("start_date")}); it != window_replies_.end()) {
        reply = it->second;
        return;
      }
      if (req.header("Authorization") != "Bearer " + token_) {
        reply.status = 401;
        reply.body = R"({"detail":"unauthorized"})";
        return;
      }
      if (req.params.count("next_token")) {
        auto page = pages_.find({endpoint, req.param("next_token")});
        if (page == pages_.end()) {
          reply.status = 400;
          reply.body = R"({"detail":"Invalid next_token"})";
        } else {
          reply.body = page->second;
        }
        return;
      }
      std::string start = req.param("start_date");
      if (endpoint == "heartrate") {
        for (const char* bound : {"start_datetime", "end_datetime"}) {
          if (req.params.count(bound) && !time::parse_rfc3339(req.param(bound))) {
            reply.status = 422;
            reply.body = std::string(R"({"detail":[{"loc":["query",")") + bound +
                         R"("],"msg":"Input should be a valid datetime","type":"datetime_parsing"}]})";
            return;
          }
        }
        start = req.param("start_datetime").substr(0, 10);
      }
      auto it = answers_.find({endpoint, start});
      if (it == answers_.end()) it = answers_.find({endpoint, ""});
      reply.body = it == answers_.end() ? R"({"data":[]})" : it->second;
    });
  }

  static constexpr std::string_view kRateLimitBody =
      R"({"status":429,"title":"Request Rate Limit Exceeded",)"
      R"("detail":"The API is rate limited to 5000 requests in a 5 minute period"})";

  // From now on, a request that finds `count` or more requests (refused ones too) within the
  // last `window` is refused with 429.
  void limit_rate(std::size_t count, std::chrono::steady_clock::duration window) {
    sync::Lock lock(mutex_);
    rate_count_ = count;
    rate_window_ = window;
  }
  // When each request was counted, in order (the times the limit is judged by).
  std::vector<std::chrono::steady_clock::time_point> arrivals() const {
    sync::Lock lock(mutex_);
    return arrivals_;
  }
  // How many requests the rate limit refused.
  std::size_t refused_by_rate() const {
    sync::Lock lock(mutex_);
    return refused_by_rate_;
  }

  const std::string& token() const { return token_; }
  HttpServer& server() { return server_; }
  std::string base_url() const { return server_.base_url(); }
  static std::string path(const std::string& endpoint) { return "/v2/usercollection/" + endpoint; }

  // The reply body of an endpoint for requests starting at `start_date` ("" for any date).
  void answer(const std::string& endpoint, const std::string& start_date, std::string body) {
    sync::Lock lock(mutex_);
    answers_[{endpoint, start_date}] = std::move(body);
  }
  void answer_data(const std::string& endpoint, const std::string& start_date, const std::string& records) {
    answer(endpoint, start_date, R"({"data":[)" + records + "]}");
  }
  // The reply body of the page an endpoint's earlier page named with `next_token` (a token
  // with no page here is refused with 400).
  void answer_page(const std::string& endpoint, const std::string& next_token, std::string body) {
    sync::Lock lock(mutex_);
    pages_[{endpoint, next_token}] = std::move(body);
  }
  // Every request to an endpoint ("*" for all) refused with this status, body and headers,
  // whatever its token.
  void refuse(const std::string& endpoint, int status, std::string body,
              std::vector<std::pair<std::string, std::string>> headers = {}) {
    sync::Lock lock(mutex_);
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    refusals_[endpoint] = std::move(r);
  }
  // Every request to an endpoint that starts at `start_date` answered with this reply (status,
  // body, headers, delay), whatever its token: one window refused or stalled.
  void reply_from(const std::string& endpoint, const std::string& start_date, Reply reply) {
    sync::Lock lock(mutex_);
    window_replies_[{endpoint, start_date}] = std::move(reply);
  }
  // A forced status (0: the fixture's), body or delay for one endpoint ("*" for all).
  void force(const std::string& endpoint, int status, std::optional<std::string> body = std::nullopt,
             std::chrono::milliseconds delay = {}) {
    server_.fail(Fault{.method = "GET", .path = endpoint == "*" ? path("*") : path(endpoint), .status = status,
                       .body = std::move(body), .delay = delay});
  }

 private:
  // With mutex_ held: notes this request and whether the rate limit refuses it. Its time is
  // taken while the request is handled, after the client sent it and before the reply.
  bool over_rate_limit() HALVO_REQUIRES(mutex_) {
    const auto now = std::chrono::steady_clock::now();
    arrivals_.push_back(now);
    if (rate_count_ == 0) return false;
    std::size_t within = 0;
    for (std::size_t i = 0; i + 1 < arrivals_.size(); ++i)
      if (arrivals_[i] > now - rate_window_) ++within;
    if (within < rate_count_) return false;
    ++refused_by_rate_;
    return true;
  }

  std::string token_;
  mutable sync::Mutex mutex_;
  std::size_t rate_count_ HALVO_GUARDED_BY(mutex_) = 0;  // 0: no limit
  std::chrono::steady_clock::duration rate_window_ HALVO_GUARDED_BY(mutex_){};
  std::vector<std::chrono::steady_clock::time_point> arrivals_ HALVO_GUARDED_BY(mutex_);
  std::size_t refused_by_rate_ HALVO_GUARDED_BY(mutex_) = 0;
  std::map<std::pair<std::string, std::string>, std::string> answers_ HALVO_GUARDED_BY(mutex_);
  std::map<std::pair<std::string, std::string>, std::string> pages_ HALVO_GUARDED_BY(mutex_);
  std::map<std::string, Reply> refusals_ HALVO_GUARDED_BY(mutex_);
  std::map<std::pair<std::string, std::string>, Reply> window_replies_ HALVO_GUARDED_BY(mutex_);
  // Last, so it is destroyed first: stopping it waits for handlers still
  // running, before the state they touch goes away.
  HttpServer server_;
};

}  // namespace halvo::test
