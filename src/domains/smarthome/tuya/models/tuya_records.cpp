/*
 * Holds the arithmetic and checks behind the Tuya records: interval advice, the depth check on
 * command values and the addition that yields the next refresh time. The functions keep no state.
 * The record instances at the end compile the JSON code that the header declares extern.
 */
#include "domains/smarthome/tuya/models/tuya_records.h"

#include <limits>

#include <fmt/format.h>

namespace halvo::tuya {

RateLimitInfo rate_limit_advice(std::uint32_t online_devices, std::uint64_t current_interval) {
  constexpr std::uint32_t kPerSecond = 50;
  const std::uint64_t n = online_devices;
  // Adding 49 before dividing rounds up: 50 devices give 1 + 1 = 2, 51 give 2 + 1 = 3. The 64-bit
  // n keeps that addition from wrapping.
  const std::uint64_t minimum = n == 0 ? 1 : (n + kPerSecond - 1) / kPerSecond + 1;
  RateLimitInfo info;
  info.online_devices = online_devices;
  info.min_interval_seconds = minimum;
  info.recommended_interval_seconds = 2 * minimum;
  info.rate_limit_per_second = kPerSecond;
  info.current_interval_seconds = current_interval;
  info.is_valid = current_interval >= minimum;
  if (!info.is_valid)
    info.warning_message = fmt::format(
        "Intervall zu niedrig! Minimum: {} Sekunden\nProperties API: {} calls/s\nDevices API: {} calls/s\n"
        "Model API: {} calls/s\nControl API: {} calls/s",
        minimum, 50, 50, 10, 4);
  return info;
}

Result<json::Value> read_command_value(const json::Value& v) {
  // An explicit stack replaces recursion, so deep input cannot exhaust the call stack.
  std::vector<std::pair<const json::Value*, int>> open{{&v, 1}};
  while (!open.empty()) {
    auto [at, level] = open.back();
    open.pop_back();
    if (!at->is_structured()) continue;
    if (level >= json::max_depth) return fail("recursion limit exceeded");
    for (const auto& child : *at) open.emplace_back(&child, level + 1);
  }
  return v;
}

std::int64_t add_interval(std::int64_t last, std::uint64_t interval) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  if (last >= 0 && interval > static_cast<std::uint64_t>(kMax - last)) return kMax;
  // Negating last + 1 instead of last avoids overflow at the smallest 64-bit value.
  if (last < 0 && interval > static_cast<std::uint64_t>(kMax) + static_cast<std::uint64_t>(-(last + 1)) + 1) return kMax;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(last) + interval);
}

}  // namespace halvo::tuya

HALVO_JSON_RECORD_INSTANCE(halvo::tuya::TuyaCommand);
HALVO_JSON_RECORD_INSTANCE(halvo::tuya::TuyaDevice);
HALVO_JSON_RECORD_INSTANCE(halvo::tuya::AutoRefreshConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::tuya::RateLimitInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::tuya::AutoRefreshStatus);
