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

template <>
struct halvo::json::Record<halvo::tuya::TuyaCommand> {
  using T = halvo::tuya::TuyaCommand;
  static constexpr std::string_view name = "TuyaCommand";
  static constexpr auto fields = std::make_tuple(field("code", &T::code),
                                                 field("value", &T::value).read_with(&halvo::tuya::read_command_value));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::TuyaCommand);

template <>
struct halvo::json::Record<halvo::tuya::TuyaDevice> {
  using T = halvo::tuya::TuyaDevice;
  static constexpr std::string_view name = "TuyaDevice";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("name", &T::name), field("device_type", &T::device_type),
      field("status", &T::status), field("state", &T::state), field("value", &T::value), field("room", &T::room),
      field("ip", &T::ip), field("mac", &T::mac), field("version", &T::version));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::TuyaDevice);

template <>
struct halvo::json::Record<halvo::tuya::AutoRefreshConfig> {
  using T = halvo::tuya::AutoRefreshConfig;
  static constexpr std::string_view name = "AutoRefreshConfig";
  static constexpr auto fields = std::make_tuple(
      field("enabled", &T::enabled), field("interval_seconds", &T::interval_seconds),
      field("min_interval_seconds", &T::min_interval_seconds),
      field("recommended_interval_seconds", &T::recommended_interval_seconds),
      field("rate_limit_per_second", &T::rate_limit_per_second));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::AutoRefreshConfig);

template <>
struct halvo::json::Record<halvo::tuya::RateLimitInfo> {
  using T = halvo::tuya::RateLimitInfo;
  static constexpr std::string_view name = "RateLimitInfo";
  static constexpr auto fields = std::make_tuple(
      field("online_devices", &T::online_devices), field("min_interval_seconds", &T::min_interval_seconds),
      field("recommended_interval_seconds", &T::recommended_interval_seconds),
      field("rate_limit_per_second", &T::rate_limit_per_second),
      field("current_interval_seconds", &T::current_interval_seconds), field("is_valid", &T::is_valid),
      field("warning_message", &T::warning_message));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::RateLimitInfo);

template <>
struct halvo::json::Record<halvo::tuya::AutoRefreshStatus> {
  using T = halvo::tuya::AutoRefreshStatus;
  static constexpr std::string_view name = "AutoRefreshStatus";
  static constexpr auto fields = std::make_tuple(
      field("is_active", &T::is_active), field("last_refresh", &T::last_refresh),
      field("next_refresh", &T::next_refresh), field("total_refreshes", &T::total_refreshes),
      field("rate_limit_info", &T::rate_limit_info));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::AutoRefreshStatus);
