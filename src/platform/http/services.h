#pragma once
// The outside services the application talks to, in one table: each one's
// name, public base address and time limit of one exchange. Every setting of
// a service comes from its row: the base address is HALVO_<NAME>_BASE_URL
// when set and not empty, else the row's address; the time limit is
// HALVO_<NAME>_TIMEOUT_MS (a positive number of milliseconds) when set, else
// the row's (<NAME>: the name upper-cased, other characters than letters and
// digits as "_"). Tests point every row at a loopback address through the
// same variables, so a service added here is kept off the internet with the
// others.
//
// A service is named by a literal (`http::base_url("tuya")`), checked against
// the table as the code compiles: a name that is not in the table does not
// compile.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env/settings.h"
#include "platform/http/http.h"
#include "support/time/clock.h"

namespace halvo::http {

struct Service {
  std::string_view name;
  // Scheme, host and any leading path, without a slash at the end; empty where
  // the address comes from elsewhere when the setting names none (npm's own
  // configuration names its registry).
  std::string_view public_base_url;
  std::chrono::milliseconds timeout;
};

// Ordered by name.
inline constexpr std::array kServices{
    Service{"anthropic", "https://api.anthropic.com", kDefaultTimeout},
    Service{"npm_registry", "", std::chrono::seconds(10)},
    Service{"openai", "https://api.openai.com", kDefaultTimeout},
    Service{"oura", "https://api.ouraring.com", kDefaultTimeout},
    Service{"switchbot", "https://api.switch-bot.com", kDefaultTimeout},
    Service{"tuya", "https://openapi.tuyaeu.com", kDefaultTimeout},  // the cloud's European data centre
    // The download address of the updater files, written into the update manifest.
    Service{"updater", "https://github.com/halvo/halvo/releases/latest/download", kDefaultTimeout},
    Service{"withings", "https://wbsapi.withings.net", kDefaultTimeout},
    Service{"yazio", "https://yzapi.yazio.com/v15", kDefaultTimeout},
};

namespace detail {
// Never defined: the compiler names it where a service's name is not in the table.
void service_name_not_in_the_table();
}  // namespace detail

// A row of the table, chosen by its name as the code compiles.
class ServiceName {
 public:
  consteval ServiceName(const char* name) : row_(&find(name)) {}  // NOLINT: named by a literal
  const Service& row() const { return *row_; }

 private:
  static consteval const Service& find(std::string_view name) {
    for (const auto& s : kServices)
      if (s.name == name) return s;
    detail::service_name_not_in_the_table();
    return kServices.front();
  }
  const Service* row_;
};

// HALVO_<NAME>_BASE_URL and HALVO_<NAME>_TIMEOUT_MS for a service's name.
std::string base_url_env_name(std::string_view service);
std::string timeout_env_name(std::string_view service);
std::string rate_limit_env_name(std::string_view service);

// The service's base address, read through the env overlay, without slashes at
// the end (its users join paths that start with one).
std::string base_url(ServiceName service);
// The same with a room's own stored setting between the environment and the
// row: `stored` is asked only when the environment names none, and counts when
// it gives a text that is not empty.
std::string base_url(ServiceName service, const std::function<std::optional<std::string>()>& stored);
// The same read through `settings` (a room's, Outside::base_url).
std::string base_url(ServiceName service, const env::Settings& settings,
                     const std::function<std::optional<std::string>()>& stored);

// The service's time limit of one whole exchange, read through the env overlay.
std::chrono::milliseconds timeout_setting(ServiceName service);
std::chrono::milliseconds timeout_setting(ServiceName service, const env::Settings& settings);

// What a client of one service is made with: where the service answers, the
// time limit of one exchange, the HTTP client, and the clock that stamps or
// signs its requests (none: the system clock). A room adds what only it needs.
struct ServiceOptions {
  std::string base_url;  // without a slash at the end
  std::chrono::milliseconds timeout = kDefaultTimeout;
  std::shared_ptr<Client> http;
  const time::Clock* clock = nullptr;
};

// The service's settings as they stand now, the process-wide HTTP client and `clock`.
ServiceOptions service_options(ServiceName service, const time::Clock& clock = time::system_clock());

}  // namespace halvo::http
