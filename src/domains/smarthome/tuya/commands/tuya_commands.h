#pragma once
// The Tuya commands over the one TuyaState. Device calls copy the client out
// of the state under its lock and make their requests on the copy; no lock is
// held while a request is in flight. The service's settings, the HTTP client
// and the clock are the room's, handed in by the caller.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domains/smarthome/tuya/api/device_endpoints.h"
#include "domains/smarthome/tuya/models/tuya_state.h"
#include "support/result.h"

namespace halvo::tuya {

struct TuyaHomeOverview {
  std::string home_id = "default";
  std::string name = "My Smart Home";
  std::vector<TuyaDevice> devices;
};

// The device list through the client in the state. Errors: "Tuya client not
// initialized", or "Failed to get devices: " + the list's failure.
Result<std::vector<TuyaDevice>> get_tuya_devices(TuyaState& state);
// Errors: "Tuya client not initialized", or "Failed to control device: " + the failure.
Result<bool> send_device_commands(TuyaState& state, std::string_view device_id,
                                  const std::vector<TuyaCommand>& commands);

// A new client on `options` and its token request; stored only when the token
// came. Error: "Failed to authenticate: " + the token request's failure.
Result<TuyaTokenResponse> tuya_init(TuyaState& state, TuyaConfig config, TuyaClientOptions options);
bool tuya_is_connected(TuyaState& state);
Result<TuyaHomeOverview> tuya_get_overview(TuyaState& state);
// The online devices; a successful list is counted as a refresh, stamped by `clock`.
Result<std::vector<TuyaDevice>> tuya_refresh_online_devices(TuyaState& state, const time::Clock& clock);
Result<TuyaDeviceProperties> tuya_get_device_properties(TuyaState& state, std::string_view device_id);
Result<bool> tuya_toggle_device(TuyaState& state, std::string_view device_id, bool turn_on);

// Auto-refresh bookkeeping (the front end decides when to refresh).
AutoRefreshConfig tuya_update_auto_refresh_config(TuyaState& state, const AutoRefreshConfig& config);
void tuya_start_auto_refresh(TuyaState& state, const time::Clock& clock);
void tuya_stop_auto_refresh(TuyaState& state);
// Error: "Tuya client not initialized" before any successful tuya_init.
Result<RateLimitInfo> tuya_get_rate_limit_info(TuyaState& state, std::uint32_t online_devices,
                                               std::uint64_t current_interval);

}  // namespace halvo::tuya

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, TuyaHomeOverview, HALVO_FIELDS(home_id, name, devices));
