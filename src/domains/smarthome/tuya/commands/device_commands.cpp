/*
 * Carries out the Tuya device requests and keeps the auto-refresh records up to date. A device
 * call takes a snapshot of the client, fails at once when there is none, and puts what was being
 * attempted in front of the request's own error. tuya_init fills the client slot, so it has to
 * succeed before those calls can. The list from get_tuya_devices also feeds the overview and the
 * online refresh. Refresh, start and stop write the status record, and where the interval is
 * needed too, the settings are locked inside the status lock.
 */
#include "domains/smarthome/tuya/commands/tuya_commands.h"

#include "support/result.h"
#include "support/time/calendar.h"

namespace halvo::tuya {
namespace {

constexpr std::string_view kNotInitialized = "Tuya client not initialized";

}  // namespace

Result<std::vector<TuyaDevice>> get_tuya_devices(TuyaState& state) {
  auto client = state.client.snapshot();
  if (!client) return fail(std::string(kNotInitialized));
  auto devices = list_devices(*client);
  if (!devices) return fail(devices.error().context("Failed to get devices: "));
  return devices;
}

Result<bool> send_device_commands(TuyaState& state, std::string_view device_id,
                                  const std::vector<TuyaCommand>& commands) {
  auto client = state.client.snapshot();
  if (!client) return fail(std::string(kNotInitialized));
  if (auto sent = issue_device_commands(*client, device_id, commands); !sent)
    return fail(sent.error().context("Failed to control device: "));
  return true;
}

Result<TuyaTokenResponse> tuya_init(TuyaState& state, TuyaConfig config, TuyaClientOptions options) {
  auto client = new_tuya_client(std::move(config), std::move(options));
  auto token = client.request_access_token();
  if (!token) return fail(token.error().context("Failed to authenticate: "));
  // A failed login has returned by now, so an earlier client stays in use. The request ran before
  // this lock was taken, which covers just the assignment.
  state.client.with([&](std::optional<TuyaClient>& slot) { slot = std::move(client); });
  return token;
}

bool tuya_is_connected(TuyaState& state) {
  return state.client.with([](const std::optional<TuyaClient>& slot) { return slot.has_value(); });
}

Result<TuyaHomeOverview> tuya_get_overview(TuyaState& state) {
  HALVO_ASSIGN_OR_RETURN(auto devices, get_tuya_devices(state));
  TuyaHomeOverview overview;
  overview.devices = std::move(devices);
  return overview;
}

Result<std::vector<TuyaDevice>> tuya_refresh_online_devices(TuyaState& state, const time::Clock& clock) {
  HALVO_ASSIGN_OR_RETURN(auto devices, get_tuya_devices(state));
  std::vector<TuyaDevice> online;
  // Devices that are Offline or in Error are dropped. The kept ones are moved out, so devices must
  // not be read after this loop.
  for (auto& d : devices)
    if (d.status == TuyaDeviceStatus::Online) online.push_back(std::move(d));
  // Reached only once the list has arrived: a failed fetch leaves the count and both stamps as
  // they were.
  state.auto_refresh_status.with([&](AutoRefreshStatus& status) {
    ++status.total_refreshes;
    const auto now = time::unix_seconds(clock.now());
    status.last_refresh = now;
    // Taken inside the status lock, in the same order as in tuya_start_auto_refresh; reversing one
    // of them could deadlock the two. With now at 1000 and an interval of 30, next_refresh becomes
    // 1030.
    state.auto_refresh_config.with(
        [&](const AutoRefreshConfig& config) { status.next_refresh = add_interval(now, config.interval_seconds); });
  });
  return online;
}

Result<TuyaDeviceProperties> tuya_get_device_properties(TuyaState& state, std::string_view device_id) {
  auto client = state.client.snapshot();
  if (!client) return fail(std::string(kNotInitialized));
  auto properties = get_device_properties(*client, device_id);
  if (!properties) return fail(properties.error().context("Failed to get device properties: "));
  return properties;
}

Result<bool> tuya_toggle_device(TuyaState& state, std::string_view device_id, bool turn_on) {
  return send_device_commands(state, device_id, {TuyaCommand{"switch_led", json::Value(turn_on)}});
}

AutoRefreshConfig tuya_update_auto_refresh_config(TuyaState& state, const AutoRefreshConfig& config) {
  // Replaces the whole record, enabled included. next_refresh is not recomputed here, so a new
  // interval shows there from the next refresh or start.
  return state.auto_refresh_config.with([&](AutoRefreshConfig& stored) {
    stored = config;
    return stored;
  });
}

void tuya_start_auto_refresh(TuyaState& state, const time::Clock& clock) {
  state.auto_refresh_status.with([&](AutoRefreshStatus& status) {
    state.auto_refresh_config.with([&](AutoRefreshConfig& config) {
      config.enabled = true;
      status.is_active = true;
      const auto now = time::unix_seconds(clock.now());
      // Starting stamps the time without fetching a list or raising total_refreshes, so the first
      // refresh falls due one full interval from now.
      status.last_refresh = now;
      status.next_refresh = add_interval(now, config.interval_seconds);
    });
  });
}

void tuya_stop_auto_refresh(TuyaState& state) {
  state.auto_refresh_status.with([](AutoRefreshStatus& status) { status.is_active = false; });
}

Result<RateLimitInfo> tuya_get_rate_limit_info(TuyaState& state, std::uint32_t online_devices,
                                               std::uint64_t current_interval) {
  // Only the presence of a client is checked; the advice itself is plain arithmetic and makes no
  // request.
  if (!tuya_is_connected(state)) return fail(std::string(kNotInitialized));
  return rate_limit_advice(online_devices, current_interval);
}

}  // namespace halvo::tuya
