// The readers and writers of the records described in the header, compiled once here.
#include "domains/smarthome/switchbot/command/switchbot_records.h"

#include "support/result.h"

namespace halvo::switchbot {

Result<std::string> read_hub_device_id(const json::Value& v) {
  if (v.is_null()) return std::string();
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a string"));
  return v.get<std::string>();
}

Result<std::optional<std::string>> read_version_text(const json::Value& v) {
  if (v.is_null()) return std::optional<std::string>();
  if (v.is_string()) return std::optional<std::string>(v.get<std::string>());
  if (v.is_number_unsigned()) return std::optional<std::string>(std::to_string(v.get<std::uint64_t>()));
  if (v.is_number_integer()) return std::optional<std::string>(std::to_string(v.get<std::int64_t>()));
  return fail(json::invalid_type_text(v, "a string"));
}

}  // namespace halvo::switchbot

namespace halvo::switchbot::wire {

// An entry of infraredRemoteList as the service writes it. In the array form
// its four values stand where a device's do; a fifth would be the remoteType.
struct RemoteEntry {
  std::string device_id;
  std::string device_name;
  std::optional<std::string> device_type;
  std::string hub_device_id;
  std::optional<std::string> remote_type;
};

// The remote as a device, or nothing when it names no type at all.
std::optional<SwitchBotRemote> as_remote(RemoteEntry&& e) {
  auto type = e.device_type ? std::move(e.device_type) : std::move(e.remote_type);
  if (!type) return std::nullopt;
  return SwitchBotRemote{SwitchBotDevice{std::move(e.device_id), std::move(e.device_name), std::move(*type),
                                         std::move(e.hub_device_id)}};
}

}  // namespace halvo::switchbot::wire

template <>
struct halvo::json::Record<halvo::switchbot::wire::RemoteEntry> {
  using C = halvo::switchbot::wire::RemoteEntry;
  static constexpr std::string_view name = "SwitchBotDevice";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(device_id, device_name, device_type, hub_device_id),
                                                 field("remote_type", &C::remote_type).or_default());
};

namespace halvo::json {

using halvo::switchbot::SwitchBotRemote;
using halvo::switchbot::wire::RemoteEntry;

ReadResult<SwitchBotRemote> Codec<SwitchBotRemote>::read(const ValueIn& in) {
  HALVO_ASSIGN_OR_RETURN(auto entry, Codec<RemoteEntry>::read(in));
  auto remote = switchbot::wire::as_remote(std::move(entry));
  if (!remote) return read_error(missing_field("deviceType"));
  return std::move(*remote);
}

ReadResult<SwitchBotRemote> Codec<SwitchBotRemote>::read(TextIn& in) {
  HALVO_ASSIGN_OR_RETURN(auto entry, Codec<RemoteEntry>::read(in));
  auto remote = switchbot::wire::as_remote(std::move(entry));
  if (!remote) {
    // Where the entry's own missing fields are reported: just after it.
    ReadError e{missing_field("deviceType")};
    in.fix(e);
    return std::unexpected(std::move(e));
  }
  return std::move(*remote);
}

}  // namespace halvo::json

HALVO_JSON_RECORD_INSTANCE(halvo::switchbot::SwitchBotDevice);
HALVO_JSON_RECORD_INSTANCE(halvo::switchbot::SwitchBotDevicesBody);
HALVO_JSON_RECORD_INSTANCE(halvo::switchbot::SwitchBotDeviceStatus);
