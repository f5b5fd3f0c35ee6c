/*
 * Bundles the HTTP client, process runner, settings and clock that code is to use, and derives
 * service options from them. The client is held by shared ownership, the other three by plain
 * pointers, so whoever supplies them must keep them alive as long as an Outside or a copy made
 * from it is in use. The with_ methods leave the object alone and return a new one with one part
 * exchanged.
 */
#include "platform/outside/outside.h"

#include <stdexcept>

#include "platform/process/process.h"

namespace halvo {
namespace {

// The process-wide client, asked at each exchange: libcurl is loaded on the
// first request, not when the application is built.
class ProcessClient final : public http::Client {
 public:
  Result<http::Response> send(const http::Request& request) override { return http::default_client()->send(request); }
  std::vector<Result<http::Response>> send_all(const std::vector<http::Request>& requests) override {
    return http::default_client()->send_all(requests);
  }
};

}  // namespace

Outside::Outside(std::shared_ptr<http::Client> http, process::Runner& runner, const env::Settings& settings,
                 const time::Clock& clock)
    : http_(std::move(http)), processes_(&runner), settings_(&settings), clock_(&clock) {
  // Tests the member, because the parameter of the same purpose has been moved from and is null by
  // now.
  if (!http_) throw std::invalid_argument("Outside: no HTTP client");
}

std::string Outside::base_url(http::ServiceName service) const { return http::base_url(service, setting(), {}); }

std::string Outside::base_url(http::ServiceName service,
                              const std::function<std::optional<std::string>()>& stored) const {
  return http::base_url(service, setting(), stored);
}

std::chrono::milliseconds Outside::timeout(http::ServiceName service) const {
  return http::timeout_setting(service, setting());
}

// The options share ownership of the client but carry the clock as a bare pointer, so they must
// not outlive the clock.
http::ServiceOptions Outside::service(http::ServiceName service) const {
  return http::ServiceOptions{
      .base_url = base_url(service),
      .timeout = timeout(service),
      .http = http_,
      .clock = clock_,
  };
}

Outside Outside::with_clock(const time::Clock& c) const { return Outside(http_, *processes_, *settings_, c); }
// Goes through the constructor, so a null client throws here as well.
Outside Outside::with_http(std::shared_ptr<http::Client> client) const {
  return Outside(std::move(client), *processes_, *settings_, *clock_);
}
Outside Outside::with_settings(const env::Settings& s) const { return Outside(http_, *processes_, s, *clock_); }
Outside Outside::with_runner(process::Runner& r) const { return Outside(http_, r, *settings_, *clock_); }

Outside system_outside() {
  return Outside(std::make_shared<ProcessClient>(), process::system_runner(), env::process_settings(),
                 time::system_clock());
}

}  // namespace halvo
