#pragma once
// A loopback stand-in for the Tuya cloud. It recomputes the signature of
// every request from its headers, path, query and body and refuses a wrong
// one (as the cloud does, with a success-false envelope), checks the header
// sets of the token and the business requests, serves fixture answers (the
// device list page by page, chosen by `last_id`) and records what it received.
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/sync/mutex.h"
#include "testkit/http_server.h"

namespace halvo::test {

class FakeTuyaCloud {
 public:
  FakeTuyaCloud(std::string access_id = "testaccessid", std::string access_key = "testaccesskey",
                std::string token = "tok123");

  std::string base_url() const { return server.base_url(); }

  // Fixture answers (the body of the envelope, status 200 unless given).
  void token_answer(std::string body, int status = 200);
  // The first page of the device list (no `last_id`).
  void devices_answer(std::string body);
  // The page asked for with `last_id`; a `last_id` without a page is refused
  // with the cloud's "param is illegal" envelope.
  void devices_page(const std::string& last_id, std::string body);
  // Every page made by `pager` from the `last_id` asked for ("" for the first).
  void devices_pager(std::function<std::string(const std::string& last_id)> pager);
  void properties_answer(const std::string& device_id, std::string body);
  void issue_answer(std::string body);

  // Requests the cloud refused for a bad signature or header set, with the reason.
  std::vector<std::string> refusals() const;
  // Bodies of the accepted command issues, by device id (decoded).
  std::vector<std::pair<std::string, std::string>> issued() const;

  // The signature as the cloud computes it (independently of the client),
  // over the path and the query parameters sorted by name.
  static std::string expected_sign(const std::string& access_id, const std::string& access_key,
                                   const std::string& token, const std::string& t, const std::string& method,
                                   const std::string& target, const std::string& body);
  // The target as the cloud signs it: the path, then the query's parameters
  // sorted by name (their text as sent).
  static std::string signed_target(const std::string& target);

 private:
  // Empty when the request is signed right, else the reason.
  std::string check(const RecordedRequest& req, bool business) const;
  void refuse(const std::string& why, Reply& reply);

  std::string access_id_, access_key_, token_;
  mutable sync::Mutex mutex_;
  std::string token_body_ HALVO_GUARDED_BY(mutex_);
  int token_status_ HALVO_GUARDED_BY(mutex_) = 200;
  std::map<std::string, std::string> device_pages_ HALVO_GUARDED_BY(mutex_){{"", R"({"success":true,"result":[]})"}};
  std::function<std::string(const std::string&)> pager_ HALVO_GUARDED_BY(mutex_);
  std::map<std::string, std::string> properties_ HALVO_GUARDED_BY(mutex_);
  std::string issue_body_ HALVO_GUARDED_BY(mutex_) = R"({"success":true,"result":true})";
  std::vector<std::string> refusals_ HALVO_GUARDED_BY(mutex_);
  std::vector<std::pair<std::string, std::string>> issued_ HALVO_GUARDED_BY(mutex_);

 public:
  // Last, so that it stops before the state its handlers use goes away.
  HttpServer server;
};

}  // namespace halvo::test
