#pragma once
// The answers of the SwitchBot API v1.1 that the commands read: the device
// list and the status of one device. SwitchBotDevice and SwitchBotDeviceStatus
// are also written back to the front end under the same keys.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"

namespace halvo::switchbot {

struct SwitchBotDevice {
  std::string device_id;
  std::string device_name;
  std::string device_type;
  std::string hub_device_id;
};

struct SwitchBotDevicesBody {
  std::vector<SwitchBotDevice> device_list;
  std::vector<SwitchBotDevice> infrared_remote_list;
};

struct SwitchBotDevicesResponse {
  std::int32_t status_code = 0;
  std::optional<std::string> message;
  SwitchBotDevicesBody body;
};

struct SwitchBotDeviceStatus {
  std::string device_id;
  std::string device_type;
  std::string hub_device_id;
  std::optional<std::int32_t> battery;
  std::optional<std::string> version;
  std::optional<double> temperature;
  std::optional<std::int32_t> humidity;
};

struct SwitchBotDeviceStatusResponse {
  std::int32_t status_code = 0;
  std::optional<std::string> message;
  SwitchBotDeviceStatus body;
};

}  // namespace halvo::switchbot

template <>
struct halvo::json::Record<halvo::switchbot::SwitchBotDevice> {
  using T = halvo::switchbot::SwitchBotDevice;
  static constexpr std::string_view name = "SwitchBotDevice";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields =
      std::make_tuple(field("device_id", &T::device_id), field("device_name", &T::device_name),
                      field("device_type", &T::device_type), field("hub_device_id", &T::hub_device_id));
};

template <>
struct halvo::json::Record<halvo::switchbot::SwitchBotDevicesBody> {
  using T = halvo::switchbot::SwitchBotDevicesBody;
  static constexpr std::string_view name = "SwitchBotDevicesBody";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields =
      std::make_tuple(field("device_list", &T::device_list), field("infrared_remote_list", &T::infrared_remote_list));
};

template <>
struct halvo::json::Record<halvo::switchbot::SwitchBotDevicesResponse> {
  using T = halvo::switchbot::SwitchBotDevicesResponse;
  static constexpr std::string_view name = "SwitchBotDevicesResponse";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(field("status_code", &T::status_code), field("message", &T::message),
                                                 field("body", &T::body));
};

template <>
struct halvo::json::Record<halvo::switchbot::SwitchBotDeviceStatus> {
  using T = halvo::switchbot::SwitchBotDeviceStatus;
  static constexpr std::string_view name = "SwitchBotDeviceStatus";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(
      field("device_id", &T::device_id), field("device_type", &T::device_type), field("hub_device_id", &T::hub_device_id),
      field("battery", &T::battery), field("version", &T::version), field("temperature", &T::temperature),
      field("humidity", &T::humidity));
};

template <>
struct halvo::json::Record<halvo::switchbot::SwitchBotDeviceStatusResponse> {
  using T = halvo::switchbot::SwitchBotDeviceStatusResponse;
  static constexpr std::string_view name = "SwitchBotDeviceStatusResponse";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(field("status_code", &T::status_code), field("message", &T::message),
                                                 field("body", &T::body));
};
