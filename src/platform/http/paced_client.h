#pragma once
// A Client that sends through another one within a rate limit shared with every other user of
// the same limiter (sync::RateLimiter): a service's requests from all threads of the process
// are paced together, whatever client each of them holds.
//
// send_all() sends at once as many of its requests as the window allows, then the next ones as
// the window makes room, each group together; results stay in the order of the requests. With
// room for all of them, it is one send_all() of the client it wraps.
//
// Only requests that reach the service count in the window: one that fails before it went out
// (a transport failure of kind ErrorKind::Unavailable: no connection, no name, no TLS session)
// leaves no trace. A request's time limit covers its wait for the window too: it goes out with
// the time it has left, and one that finds no room within its limit fails of kind
// ErrorKind::TimedOut ("error sending request for url (URL): operation timed out waiting for
// the rate limit") without being sent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http.h"
#include "support/sync/rate_limiter.h"

namespace halvo::env {
class Settings;
}

namespace halvo::http {

class PacedClient final : public Client {
 public:
  PacedClient(Client& inner, sync::RateLimiter& limiter, sync::RateLimit limit)
      : inner_(inner), limiter_(limiter), limit_(limit) {}

  Result<Response> send(const Request& request) override;
  std::vector<Result<Response>> send_all(const std::vector<Request>& requests) override;

 private:
  Client& inner_;
  sync::RateLimiter& limiter_;
  sync::RateLimit limit_;
};

// The pace of an outside service: env HALVO_<SERVICE>_RATE_LIMIT (rate_limit_env_name in
// services.h, beside the service's other settings) as "N/S", at most N requests in any S seconds, N and S whole decimal
// numbers above zero (N at most 10^9, S below 10^7). None when the setting is absent or empty;
// a value of any other form fails, naming the setting and quoting the value.
Result<std::optional<sync::RateLimit>> rate_limit_setting(std::string_view service);
// The same read through `settings` (a room's).
Result<std::optional<sync::RateLimit>> rate_limit_setting(std::string_view service, const env::Settings& settings);

}  // namespace halvo::http
