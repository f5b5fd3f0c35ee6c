#pragma once
// The records the Tuya commands take and give: property commands, devices and
// the auto-refresh settings, status and rate-limit advice.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::tuya {

// One property command: code (for instance "switch_led") and any JSON value.
struct TuyaCommand {
  std::string code;
  json::Value value;
};

enum class TuyaDeviceType { Light, Switch, Sensor, Camera, Lock, Thermostat, Curtain, Fan, Other };
enum class TuyaDeviceStatus { Online, Offline, Error };

// A device as the front end receives it; only written.
struct TuyaDevice {
  std::string id;
  std::string name;
  TuyaDeviceType device_type = TuyaDeviceType::Other;
  TuyaDeviceStatus status = TuyaDeviceStatus::Offline;
  bool state = false;
  std::optional<double> value;  // brightness
  std::optional<std::string> room;
  std::optional<std::string> ip;
  std::optional<std::string> mac;
  std::optional<std::string> version;
};

// The auto-refresh settings; nothing binds the fields to one another.
struct AutoRefreshConfig {
  bool enabled = false;
  std::uint64_t interval_seconds = 30;
  std::uint64_t min_interval_seconds = 1;
  std::uint64_t recommended_interval_seconds = 2;
  std::uint32_t rate_limit_per_second = 50;
};

// Advice on a refresh interval for a number of online devices; only written.
struct RateLimitInfo {
  std::uint32_t online_devices = 0;
  std::uint64_t min_interval_seconds = 0;
  std::uint64_t recommended_interval_seconds = 0;
  std::uint32_t rate_limit_per_second = 50;
  std::uint64_t current_interval_seconds = 0;
  bool is_valid = false;
  std::optional<std::string> warning_message;
};

// The advice for n online devices and an interval of c seconds: the minimum is
// 1 for no device, else n / 50 rounded up, plus 1; the recommendation twice that.
RateLimitInfo rate_limit_advice(std::uint32_t online_devices, std::uint64_t current_interval);

struct AutoRefreshStatus {
  bool is_active = false;
  std::optional<std::int64_t> last_refresh;  // Unix seconds
  std::optional<std::int64_t> next_refresh;
  std::uint32_t total_refreshes = 0;         // wraps at 2^32
  RateLimitInfo rate_limit_info = rate_limit_advice(0, 30);
};

// A command's value as given, refused ("recursion limit exceeded") when its
// arrays and objects nest deeper than the JSON reader's limit: the value is
// written into the request body.
Result<json::Value> read_command_value(const json::Value& v);

// last + interval, held at the largest signed 64-bit value when it does not fit.
std::int64_t add_interval(std::int64_t last, std::uint64_t interval);

}  // namespace halvo::tuya

template <>
struct halvo::json::EnumNames<halvo::tuya::TuyaDeviceType> {
  using E = halvo::tuya::TuyaDeviceType;
  static constexpr std::array<std::pair<E, std::string_view>, 9> values{{{E::Light, "Light"},
                                                                         {E::Switch, "Switch"},
                                                                         {E::Sensor, "Sensor"},
                                                                         {E::Camera, "Camera"},
                                                                         {E::Lock, "Lock"},
                                                                         {E::Thermostat, "Thermostat"},
                                                                         {E::Curtain, "Curtain"},
                                                                         {E::Fan, "Fan"},
                                                                         {E::Other, "Other"}}};
};

template <>
struct halvo::json::EnumNames<halvo::tuya::TuyaDeviceStatus> {
  using E = halvo::tuya::TuyaDeviceStatus;
  static constexpr std::array<std::pair<E, std::string_view>, 3> values{
      {{E::Online, "Online"}, {E::Offline, "Offline"}, {E::Error, "Error"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, TuyaCommand, HALVO_FIELDS(code),
                            field("value", &C::value).read_with(&halvo::tuya::read_command_value));

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, TuyaDevice,
                            HALVO_FIELDS(id, name, device_type, status, state, value, room, ip, mac, version));

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, AutoRefreshConfig,
                            HALVO_FIELDS(enabled, interval_seconds, min_interval_seconds, recommended_interval_seconds,
                                         rate_limit_per_second));

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, RateLimitInfo,
                            HALVO_FIELDS(online_devices, min_interval_seconds, recommended_interval_seconds,
                                         rate_limit_per_second, current_interval_seconds, is_valid, warning_message));

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, AutoRefreshStatus,
                            HALVO_FIELDS(is_active, last_refresh, next_refresh, total_refreshes, rate_limit_info));
