#pragma once
// What a room reaches the world outside the process through: the HTTP
// client, the process runner, the settings and the clock. A room is built
// with one (its register function takes it) and passes it down to the code
// that talks to a service, starts a child or reads a setting; nothing below
// a room reaches for a process-wide client, runner or the environment
// itself. Every part is given when an Outside is made and none can be left
// out or be null. The application builds one from the real parts
// (system_outside()); a test builds its room with fakes in their place
// (tests/testkit/outside.h). A room that keeps data in the database is built
// with db::Outside (shared/db/outside.h), this and the pool.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/env/settings.h"
#include "platform/http/services.h"

namespace halvo::process {
class Runner;
}

namespace halvo {

struct Outside {
 public:
  // `http` must not be null (std::invalid_argument).
  Outside(std::shared_ptr<http::Client> http, process::Runner& runner, const env::Settings& settings,
          const time::Clock& clock);

  const std::shared_ptr<http::Client>& http() const { return http_; }
  process::Runner& runner() const { return *processes_; }
  const env::Settings& setting() const { return *settings_; }
  const time::Clock& time() const { return *clock_; }

  // A service's settings from its row in http::kServices, read through these settings.
  std::string base_url(http::ServiceName service) const;
  // The same with a room's own stored setting between the settings and the row.
  std::string base_url(http::ServiceName service, const std::function<std::optional<std::string>()>& stored) const;
  std::chrono::milliseconds timeout(http::ServiceName service) const;
  // Base address, time limit, this HTTP client and this clock.
  http::ServiceOptions service(http::ServiceName service) const;

  // The same parts with another clock, client or settings in place.
  Outside with_clock(const time::Clock& c) const;
  Outside with_http(std::shared_ptr<http::Client> client) const;
  Outside with_settings(const env::Settings& s) const;
  Outside with_runner(process::Runner& r) const;

 private:
  std::shared_ptr<http::Client> http_;
  process::Runner* processes_;
  const env::Settings* settings_;
  const time::Clock* clock_;
};

// The real parts: the process-wide HTTP client (asked at each exchange, so
// libcurl is loaded on the first request), the system runner, the process
// environment and the system clock.
Outside system_outside();

}  // namespace halvo
