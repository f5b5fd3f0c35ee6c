/*
 * Works out where an outside service answers and how long an exchange with it may take. Names of
 * environment settings are built from the service's name, and each lookup falls back step by step
 * to the service's row in the table. The overloads without `settings` read the process-wide ones,
 * and service_options() gathers the results with the default HTTP client.
 */
#include "platform/http/services.h"

#include <cctype>
#include <charconv>

#include "platform/env/env.h"

namespace halvo::http {
namespace {

std::string setting_name(std::string_view service, std::string_view suffix) {
  std::string name = "HALVO_";
  // "npm_registry" with "BASE_URL" gives HALVO_NPM_REGISTRY_BASE_URL. The cast to unsigned char
  // matters because the character functions are undefined for negative values.
  for (char c : service) {
    unsigned char u = static_cast<unsigned char>(c);
    name += std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
  }
  name += '_';
  name += suffix;
  return name;
}

std::string without_trailing_slashes(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

}  // namespace

std::string base_url_env_name(std::string_view service) { return setting_name(service, "BASE_URL"); }
std::string timeout_env_name(std::string_view service) { return setting_name(service, "TIMEOUT_MS"); }
std::string rate_limit_env_name(std::string_view service) { return setting_name(service, "RATE_LIMIT"); }

std::string base_url(ServiceName service) { return base_url(service, {}); }

std::string base_url(ServiceName service, const std::function<std::optional<std::string>()>& stored) {
  return base_url(service, env::process_settings(), stored);
}

std::string base_url(ServiceName service, const env::Settings& settings,
                     const std::function<std::optional<std::string>()>& stored) {
  if (auto v = settings.get_non_empty(base_url_env_name(service.row().name))) return without_trailing_slashes(*v);
  if (stored) {
    if (auto v = stored(); v && !v->empty()) return without_trailing_slashes(*v);
  }
  // Reached when neither the environment nor `stored` gives a text. It is empty for a row without
  // a public address, which the caller must handle.
  return std::string(service.row().public_base_url);
}

std::chrono::milliseconds timeout_setting(ServiceName service) {
  return timeout_setting(service, env::process_settings());
}

std::chrono::milliseconds timeout_setting(ServiceName service, const env::Settings& settings) {
  const auto fallback = service.row().timeout;
  auto v = settings.get_non_empty(timeout_env_name(service.row().name));
  if (!v) return fallback;
  long long ms = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), ms);
  // A malformed value is ignored rather than reported: "1500" gives 1.5 s, while "1500ms", "0" and
  // "-5" give the row's limit.
  if (ec != std::errc() || end != v->data() + v->size() || ms <= 0) return fallback;
  return std::chrono::milliseconds(ms);
}

ServiceOptions service_options(ServiceName service, const time::Clock& clock) {
  // A snapshot: later changes to the settings or the default client do not reach options already
  // made. The clock is held by address and must outlive them.
  return ServiceOptions{
      .base_url = base_url(service),
      .timeout = timeout_setting(service),
      .http = default_client(),
      .clock = &clock,
  };
}

}  // namespace halvo::http
