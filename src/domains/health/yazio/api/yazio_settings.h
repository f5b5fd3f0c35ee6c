#pragma once
// The settings of the Yazio client. Each comes from the room's settings (the
// application's are the environment, also as set by the .env file) or else
// from the settings store file
// "halvo_yazio_settings.json" in the app data folder:
//   api base       HALVO_YAZIO_BASE_URL      / key "yazio_api_base"  (default: the public API, /v15)
//   client id      HALVO_YAZIO_CLIENT_ID     / key "yazio_client_id"
//   client secret  HALVO_YAZIO_CLIENT_SECRET / key "yazio_client_secret" (clear or protected form)
//   time limit     HALVO_YAZIO_TIMEOUT_MS (else the HTTP client's 120 s)
// No client identifier or secret is built in: without them a login fails
// before anything is sent.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/services.h"

namespace halvo {
struct Outside;
}

namespace halvo::yazio {

inline constexpr std::string_view kSettingsFile = "halvo_yazio_settings.json";

// The "yazio" service's options (base_url: scheme, host and /v15) and the client's credentials.
// The HTTP client and the clock are always set (yazio_options sets them).
struct YazioOptions : http::ServiceOptions {
  std::string client_id;
  std::string client_secret;
};

// The settings as they stand now, with the room's HTTP client and clock.
YazioOptions yazio_options(const Outside& outside);

}  // namespace halvo::yazio
