#pragma once
// The SwitchBot commands: credentials in their store file, and the device list
// and one device's status through the API v1.1. Nothing is kept between
// calls: each request reads the credentials anew and signs afresh.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domains/smarthome/switchbot/command/switchbot_records.h"
#include "platform/http/http.h"
#include "platform/http/services.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::switchbot {

using SwitchBotOptions = http::ServiceOptions;

// The "switchbot" service's settings (base address HALVO_SWITCHBOT_BASE_URL,
// time limit HALVO_SWITCHBOT_TIMEOUT_MS), the process-wide HTTP client and clock.
SwitchBotOptions switchbot_options();

// Errors, in the order the steps meet them: "Store Build Error: ",
// "SwitchBot Token nicht gefunden", "SwitchBot Secret nicht gefunden",
// "Time error: ", "HTTP Error: ", "API Error: <status> - <body>",
// "JSON Parse Error: <reason> - Response: <first 200 bytes>" for an answer
// whose envelope cannot be read, "SwitchBot API Error: <statusCode> -
// <message in debug form>" for a statusCode other than 100 whatever the body
// holds, and the "JSON Parse Error: " text again for a body that cannot be read.
Result<std::vector<SwitchBotDevice>> fetch_switchbot_devices(const SwitchBotOptions& options = switchbot_options());
Result<SwitchBotDeviceStatus> fetch_switchbot_device_status(std::string_view device_id,
                                                            const SwitchBotOptions& options = switchbot_options());

}  // namespace halvo::switchbot
