#pragma once
// A loopback Oura API for the sync tests: every usercollection endpoint, the bearer token
// checked (401 otherwise), fixture answers by endpoint and start date ({"data":[]} when none
// is given), forced statuses, bodies and delays per endpoint, and the request log with the
// largest number of requests in flight (from HttpServer).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "support/http_server.h"

namespace halvo::test {

class FakeOura {
 public:
  explicit FakeOura(std::string token = "oura-test-token") : token_(std::move(token)) {
    server_.on("GET", "/v2/usercollection/*", [this](const RecordedRequest& req, Reply& reply) {
      if (req.header("Authorization") != "Bearer " + token_) {
        reply.status = 401;
        reply.body = R"({"detail":"unauthorized"})";
        return;
      }
      const std::string endpoint = req.path.substr(std::string("/v2/usercollection/").size());
      std::lock_guard lock(mutex_);
      auto it = answers_.find({endpoint, req.param("start_date")});
      if (it == answers_.end()) it = answers_.find({endpoint, ""});
      reply.body = it == answers_.end() ? R"({"data":[]})" : it->second;
    });
  }

  const std::string& token() const { return token_; }
  HttpServer& server() { return server_; }
  std::string base_url() const { return server_.base_url(); }
  static std::string path(const std::string& endpoint) { return "/v2/usercollection/" + endpoint; }

  // The reply body of an endpoint for requests starting at `start_date` ("" for any date).
  void answer(const std::string& endpoint, const std::string& start_date, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[{endpoint, start_date}] = std::move(body);
  }
  void answer_data(const std::string& endpoint, const std::string& start_date, const std::string& records) {
    answer(endpoint, start_date, R"({"data":[)" + records + "]}");
  }
  // A forced status (0: the fixture's), body or delay for one endpoint ("*" for all).
  void force(const std::string& endpoint, int status, std::optional<std::string> body = std::nullopt,
             std::chrono::milliseconds delay = {}) {
    server_.fail(Fault{.method = "GET", .path = endpoint == "*" ? path("*") : path(endpoint), .status = status,
                       .body = std::move(body), .delay = delay});
  }

 private:
  std::string token_;
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> answers_;
  // Last, so it is destroyed first: stopping it waits for handlers still
  // running, before the state they touch goes away.
  HttpServer server_;
};

}  // namespace halvo::test
