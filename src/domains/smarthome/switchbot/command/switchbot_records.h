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

// An entry of infraredRemoteList: a virtual remote, read into the same four
// fields as a device. The service names a remote's appliance under
// "remoteType" and gives it no "deviceType"; an entry without deviceType
// (absent or null) takes its remoteType as its type. One with neither fails
// as a device without deviceType does ("missing field `deviceType`").
struct SwitchBotRemote {
  SwitchBotDevice device;
};

struct SwitchBotDevicesBody {
  std::vector<SwitchBotDevice> device_list;
  std::vector<SwitchBotRemote> infrared_remote_list;
};

// The status of one device. Many kinds of device (the humidifiers, the fans, plugs on
// Wi-Fi, the climate panel) name no hub in their status, and the air purifiers give
// `hubDeviceId` as null: the device then has no hub to name, and `hub_device_id` is empty,
// so the key is written as a text as always. Some give `version` as an integer (the Blind
// Tilt, the evaporative humidifiers); it is held as its decimal text.
struct SwitchBotDeviceStatus {
  std::string device_id;
  std::string device_type;
  std::string hub_device_id;
  std::optional<std::int32_t> battery;
  std::optional<std::string> version;
  std::optional<double> temperature;
  std::optional<std::int32_t> humidity;
};

// The readers of those two members: a text, or null (none / empty); `version` also takes
// an integer. Any other kind: "invalid type: ..., expected a string".
Result<std::string> read_hub_device_id(const json::Value& v);
Result<std::optional<std::string>> read_version_text(const json::Value& v);

// The envelope of every answer; Body is the endpoint's body record.
template <class Body>
struct SwitchBotResponse {
  std::int32_t status_code = 0;
  std::optional<std::string> message;
  Body body;
};

using SwitchBotDevicesResponse = SwitchBotResponse<SwitchBotDevicesBody>;
using SwitchBotDeviceStatusResponse = SwitchBotResponse<SwitchBotDeviceStatus>;

// The same envelope with its body left unread (any JSON value, or none): a
// refusal (statusCode other than 100) comes with an empty body, so the status
// is read before the body record is.
template <class Body>
struct SwitchBotEnvelope {
  std::int32_t status_code = 0;
  std::optional<std::string> message;
  json::Value body;
};

// The record names of the envelopes in reader errors.
template <class Body>
inline constexpr std::string_view response_name = "";
template <>
inline constexpr std::string_view response_name<SwitchBotDevicesBody> = "SwitchBotDevicesResponse";
template <>
inline constexpr std::string_view response_name<SwitchBotDeviceStatus> = "SwitchBotDeviceStatusResponse";

}  // namespace halvo::switchbot

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::switchbot, SwitchBotDevice,
                                  HALVO_FIELDS(device_id, device_name, device_type, hub_device_id));

template <>
struct halvo::json::Codec<halvo::switchbot::SwitchBotRemote> {
  using T = halvo::switchbot::SwitchBotRemote;
  static ReadResult<T> read(const ValueIn& in);
  static ReadResult<T> read(TextIn& in);
  static void write(std::string& out, const T& x) { Codec<halvo::switchbot::SwitchBotDevice>::write(out, x.device); }
  static Value to_value(const T& x) { return Codec<halvo::switchbot::SwitchBotDevice>::to_value(x.device); }
};

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::switchbot, SwitchBotDevicesBody,
                                  HALVO_FIELDS(device_list, infrared_remote_list));

template <class Body>
struct halvo::json::Record<halvo::switchbot::SwitchBotResponse<Body>> {
  using C = halvo::switchbot::SwitchBotResponse<Body>;
  static constexpr std::string_view name = halvo::switchbot::response_name<Body>;
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(status_code, message, body));
};

template <class Body>
struct halvo::json::Record<halvo::switchbot::SwitchBotEnvelope<Body>> {
  using C = halvo::switchbot::SwitchBotEnvelope<Body>;
  static constexpr std::string_view name = halvo::switchbot::response_name<Body>;
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELDS(status_code, message), field("body", &C::body).or_default());
};

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(
    halvo::switchbot, SwitchBotDeviceStatus, HALVO_FIELDS(device_id, device_type),
    field("hub_device_id", &C::hub_device_id).read_with(&switchbot::read_hub_device_id).or_default(),
    HALVO_FIELDS(battery), field("version", &C::version).read_with(&switchbot::read_version_text),
    HALVO_FIELDS(temperature, humidity));
