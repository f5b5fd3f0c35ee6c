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

// The "switchbot" service as the room was built with it (Outside::service):
// base address, time limit of one exchange, the HTTP client and the clock
// that stamps the signatures. Both the client and the clock must be given.
using SwitchBotOptions = http::ServiceOptions;

// Errors, in the order the steps meet them: "Store Build Error: ",
// "SwitchBot Token nicht gefunden", "SwitchBot Secret nicht gefunden",
// "Time error: ", "HTTP Error: ", "API Error: <status> - <body>",
// "JSON Parse Error: <reason> - Response: <first 200 bytes>" for an answer
// whose envelope cannot be read, "SwitchBot API Error: <statusCode> -
// <message in debug form>" for a statusCode other than 100 whatever the body
// holds, and the "JSON Parse Error: " text again for a body that cannot be read.
Result<std::vector<SwitchBotDevice>> fetch_switchbot_devices(const SwitchBotOptions& options);
Result<SwitchBotDeviceStatus> fetch_switchbot_device_status(std::string_view device_id,
                                                            const SwitchBotOptions& options);

}  // namespace halvo::switchbot
