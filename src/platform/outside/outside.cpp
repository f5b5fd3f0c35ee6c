#include "platform/outside/outside.h"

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

std::string Outside::base_url(http::ServiceName service) const { return http::base_url(service, setting(), {}); }

std::string Outside::base_url(http::ServiceName service,
                              const std::function<std::optional<std::string>()>& stored) const {
  return http::base_url(service, setting(), stored);
}

std::chrono::milliseconds Outside::timeout(http::ServiceName service) const {
  return http::timeout_setting(service, setting());
}

http::ServiceOptions Outside::service(http::ServiceName service) const {
  return http::ServiceOptions{
      .base_url = base_url(service),
      .timeout = timeout(service),
      .http = http,
      .clock = clock,
  };
}

Outside Outside::with_clock(const time::Clock& c) const {
  Outside o = *this;
  o.clock = &c;
  return o;
}
Outside Outside::with_http(std::shared_ptr<http::Client> client) const {
  Outside o = *this;
  o.http = std::move(client);
  return o;
}
Outside Outside::with_settings(const env::Settings& s) const {
  Outside o = *this;
  o.settings = &s;
  return o;
}
Outside Outside::with_runner(process::Runner& r) const {
  Outside o = *this;
  o.processes = &r;
  return o;
}

Outside system_outside() {
  return Outside{
      .http = std::make_shared<ProcessClient>(),
      .processes = &process::system_runner(),
      .settings = &env::process_settings(),
      .clock = &time::system_clock(),
  };
}

}  // namespace halvo
