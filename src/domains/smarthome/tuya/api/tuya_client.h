#pragma once
// The client of the Tuya cloud's open API. A copy shares the HTTP client and
// the three rate limiters with the original, so every copy counts against the
// same per-second limits; the texts and the token are copied.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domains/smarthome/tuya/api/rate_limiter.h"
#include "domains/smarthome/tuya/api/tuya_api_records.h"
#include "platform/http/http.h"
#include "platform/http/services.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::tuya {

inline constexpr std::uint32_t kDevicesLimit = 50;
inline constexpr std::uint32_t kPropertiesLimit = 50;
inline constexpr std::uint32_t kControlLimit = 4;

// The "tuya" service as the room was built with it (Outside::service): base
// address, time limit of one exchange, the HTTP client and the clock that
// stamps the requests and counts the limits. Both the client and the clock
// must be given.
using TuyaClientOptions = http::ServiceOptions;

class TuyaClient {
 public:
  // new_tuya_client: no token yet, fresh limiters; the cloud is not contacted.
  TuyaClient(TuyaConfig config, TuyaClientOptions options);

  // The signed token request; on success the client holds the access token.
  // Errors: the HTTP client's text, the JSON reader's text,
  // "Authentication failed: " + the cloud's message, "No token result received".
  Result<TuyaTokenResponse> request_access_token();

  // Sends one signed request and gives the answer body as text, whatever the
  // HTTP status. Business requests carry the held token.
  Result<std::string> send_signed(std::string_view method, std::string_view path, std::string_view body,
                                  bool business) const;

  bool check_devices_rate_limit() const { return devices_->check(); }
  bool check_properties_rate_limit() const { return properties_->check(); }
  bool check_control_rate_limit() const { return control_->check(); }

  const std::optional<std::string>& access_token() const { return access_token_; }
  const std::string& access_id() const { return access_id_; }
  const std::string& base_url() const { return base_url_; }
  const time::Clock& clock() const { return *clock_; }

 private:
  std::string access_id_;
  std::string access_key_;
  std::string base_url_;
  std::optional<std::string> access_token_;
  std::chrono::milliseconds timeout_;
  std::shared_ptr<http::Client> http_;
  const time::Clock* clock_;
  std::shared_ptr<ApiRateLimiter> devices_, properties_, control_;
};

inline TuyaClient new_tuya_client(TuyaConfig config, TuyaClientOptions options) {
  return TuyaClient(std::move(config), std::move(options));
}

}  // namespace halvo::tuya
