#pragma once
// The device calls of the Tuya cloud, each a signed business request on a
// client: the device list page by page, the properties of one device, and
// property commands to one device. Device ids are percent-encoded as one path
// segment (or query value), in the signed path and in the sent address alike.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/smarthome/tuya/api/tuya_client.h"
#include "domains/smarthome/tuya/models/tuya_records.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::tuya {

struct TuyaDeviceProperties {
  std::string device_id;
  TuyaDeviceStatus status = TuyaDeviceStatus::Online;
  bool state = false;            // "switch_led"
  std::optional<double> value;   // "bright_value"
  std::uint64_t last_update = 0; // Unix seconds when the answer was read
};

inline constexpr std::string_view kDeviceListPath = "/v2.0/cloud/thing/device";
// The cloud's largest page of the device list.
inline constexpr std::size_t kDevicePageSize = 20;
// At most this many pages (1,000 devices) are read for one list: as many as
// the devices limiter lets through in one window.
inline constexpr std::size_t kMaxDevicePages = 50;
// One page of the list: the first without `last_id`, every later one after
// the id of the last device of the page before.
std::string device_page_path(const std::optional<std::string>& last_id);
std::string properties_path(std::string_view device_id);
std::string issue_path(std::string_view device_id);

// The properties of `result` (any JSON value); later elements of a code win.
TuyaDeviceProperties read_device_properties(const json::Value& result, std::string device_id,
                                            std::uint64_t now_seconds);

// Properties limiter, then the signed GET. Errors: "Rate limit exceeded for
// properties API calls", "No access token available", the transport or reader
// text, "Failed to get device properties: " + the cloud's message.
Result<TuyaDeviceProperties> get_device_properties(const TuyaClient& client, std::string_view device_id);

// One element of the cloud's device list, or nothing when it has no text "id"
// or no text "category".
std::optional<TuyaDevice> map_cloud_device(const json::Value& element);

// The whole device list, read page by page until a page holds fewer than
// kDevicePageSize elements; then the online devices are filled from their
// properties one after the other (a failed properties call leaves the device
// as it is). Each page passes the devices limiter. A page that fails fails the
// list, whichever page it is; so do a full page without a device id, a page
// whose last device was already a page's last (the cloud did not move on) and
// a list longer than kMaxDevicePages pages. Errors before the caller's prefix:
// the devices limiter's refusal, "No access token available", the transport
// or reader text, "Failed to get devices: code=C msg=M", "Paging stopped: ...".
Result<std::vector<TuyaDevice>> list_devices(const TuyaClient& client);

// {"properties":"<compact object of code to value, codes ascending>"}; a later
// duplicate code wins.
std::string command_body(const std::vector<TuyaCommand>& commands);

// Control limiter, then the signed POST. Errors before the caller's prefix:
// the limiter's refusal, "No access token available", the transport or reader
// text, "Failed to control device: " + the cloud's message.
Status issue_device_commands(const TuyaClient& client, std::string_view device_id,
                             const std::vector<TuyaCommand>& commands);

}  // namespace halvo::tuya

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, TuyaDeviceProperties,
                            HALVO_FIELDS(device_id, status, state, value, last_update));
