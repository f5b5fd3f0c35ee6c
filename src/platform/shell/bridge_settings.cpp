#include <charconv>

#include "platform/env/env.h"
#include "platform/env/seconds_setting.h"
#include "platform/shell/bridge.h"

// The bridge's limits as a running instance reads them from its environment.
namespace halvo::shell::bridge {
namespace {

// A whole number above zero from the environment, else `fallback`.
std::size_t count_setting(std::string_view name, std::size_t fallback) {
  auto text = env::get_non_empty(name);
  if (!text) return fallback;
  std::size_t v = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size() || v == 0) return fallback;
  return v;
}

}  // namespace

ServerLimits limits_from_settings() {
  ServerLimits limits;
  limits.idle_timeout = env::seconds_setting("HALVO_BRIDGE_IDLE_TIMEOUT_SECS", limits.idle_timeout);
  limits.max_waiting = count_setting("HALVO_BRIDGE_MAX_IDLE_CONNECTIONS", limits.max_waiting);
  limits.request_budget = count_setting("HALVO_BRIDGE_REQUEST_BUDGET_BYTES", limits.request_budget);
  limits.request_timeout = env::seconds_setting("HALVO_BRIDGE_REQUEST_TIMEOUT_SECS", limits.request_timeout);
  limits.room_timeout = env::seconds_setting("HALVO_BRIDGE_ROOM_TIMEOUT_SECS", limits.room_timeout);
  // Checked runs (the tests) have every answer checked to be one line of JSON before it is framed.
  limits.check_answers = env::get_or("HALVO_CHECK_ANSWERS", "") == "1";
  return limits;
}

}  // namespace halvo::shell::bridge
