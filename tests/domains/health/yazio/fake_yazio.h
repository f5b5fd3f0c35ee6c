#pragma once
// A loopback Yazio API for tests: the password-grant token endpoint (records
// every login body, counts logins) and the four read endpoints, which refuse a
// request without the current bearer token with 401. Answers are fixtures the
// test may replace; server.fail() forces statuses.
#include <map>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "support/sync/mutex.h"
#include "testkit/http_server.h"

namespace halvo::test {

inline constexpr const char* kClientId = "1_testclientid";
inline constexpr const char* kClientSecret = "testsecret";

// A day's summary with the given meal energies (breakfast, lunch, dinner,
// snack), energy goal and per-meal protein.
std::string summary_body(double b, double l, double d, double s, double goal, double protein_b = 10,
                         double protein_l = 20);

class FakeYazio {
 public:
  FakeYazio();

  std::string base_url() const { return server.base_url() + "/v15"; }
  int logins() const;
  std::vector<RecordedRequest> login_requests() const;
  // Requests to the read endpoints (path without the query).
  std::vector<RecordedRequest> reads() const;

  void set_token_answer(std::string body);
  void set(const std::string& path, std::string body);  // path below /v15, e.g. "/user/goals/unmodified"
  void set_product(const std::string& id, std::string body);

 private:
  void reply(const std::string& key, const RecordedRequest& req, Reply& reply) HALVO_EXCLUDES(mutex_);

  mutable sync::Mutex mutex_;
  int token_counter_ HALVO_GUARDED_BY(mutex_) = 0;
  std::string current_token_ HALVO_GUARDED_BY(mutex_);
  std::string token_answer_ HALVO_GUARDED_BY(mutex_);
  std::map<std::string, std::string> bodies_ HALVO_GUARDED_BY(mutex_);

 public:
  // Last, so it is destroyed first: stopping it waits for handlers still
  // running, before the state they touch goes away.
  HttpServer server;
};

// Points the Yazio client at a fake with test client settings.
struct YazioEnv {
  explicit YazioEnv(const FakeYazio& fake)
      : base("HALVO_YAZIO_BASE_URL", fake.base_url()),
        id("HALVO_YAZIO_CLIENT_ID", kClientId),
        secret("HALVO_YAZIO_CLIENT_SECRET", kClientSecret),
        timeout("HALVO_YAZIO_TIMEOUT_MS", "5000") {}
  env::ScopedOverride base, id, secret, timeout;
};

}  // namespace halvo::test
