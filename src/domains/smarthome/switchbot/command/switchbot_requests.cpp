/*
 * Fetches the device list and single device statuses from the SwitchBot API. Both public functions
 * go through one template, which reads the credentials, signs and sends the request, and checks
 * the answer in stages before its body is used. The first failing step ends the call with its own
 * error text.
 */
#include "domains/smarthome/switchbot/command/switchbot_commands.h"
#include "domains/smarthome/switchbot/command/switchbot_credentials.h"
#include "domains/smarthome/switchbot/command/switchbot_signing.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::switchbot {
namespace {

// One signed GET of `path`, checked on the HTTP status, then on the answer's
// statusCode, and only then read into the endpoint's body record.
template <class Body>
Result<SwitchBotResponse<Body>> device_request(const std::string& path, const SwitchBotOptions& options) {
  HALVO_ASSIGN_OR_RETURN(auto token, get_credential(kTokenKey));
  if (!token) return fail("SwitchBot Token nicht gefunden");
  HALVO_ASSIGN_OR_RETURN(auto secret, get_credential(kSecretKey));
  if (!secret) return fail("SwitchBot Secret nicht gefunden");
  // The sign, nonce and t headers below must all come from this one signature. The clock pointer
  // is dereferenced unchecked, so the caller has to supply it.
  HALVO_ASSIGN_OR_RETURN(auto signature, sign_switchbot_request(*token, *secret, *options.clock));

  http::Request request = http::Request::get(options.base_url + path);
  request.timeout = options.timeout;
  request.header("Authorization", *token)
      .header("sign", signature.sign)
      .header("nonce", signature.nonce)
      .header("t", signature.t)
      .header("Content-Type", "application/json");
  auto response = options.http->send(request);
  if (!response) return fail(response.error().context("HTTP Error: "));
  if (!response->success()) return fail("API Error: " + response->status_text() + " - " + text::quoted_start(response->text()));

  const std::string text = response->text();
  // The lambda holds text by reference and serves both parses below, so text must stay alive and
  // unchanged until the second one is done.
  auto unreadable = [&text](const std::string& why) {
    return "JSON Parse Error: " + why + " - Response: " + std::string(text::whole_chars_prefix(text, text::kQuotedBytes));
  };
  auto envelope = json::from_text<SwitchBotEnvelope<Body>>(text);
  if (!envelope) return fail(unreadable(envelope.error().text()));
  if (envelope->status_code != 100)
    return fail("SwitchBot API Error: " + std::to_string(envelope->status_code) + " - " +
                text::debug_optional(envelope->message));
  // The same text is parsed a second time, now with the body as a typed record. Reading it so at
  // first would report a refusal with an empty body as a parse error and hide its statusCode.
  auto answer = json::from_text<SwitchBotResponse<Body>>(text);
  if (!answer) return fail(unreadable(answer.error().text()));
  return answer;
}

}  // namespace

Result<std::vector<SwitchBotDevice>> fetch_switchbot_devices(const SwitchBotOptions& options) {
  HALVO_ASSIGN_OR_RETURN(auto answer, device_request<SwitchBotDevicesBody>("/v1.1/devices", options));
  // Devices come first and remotes follow in the order received: 2 devices and 3 remotes give 5
  // entries.
  auto devices = std::move(answer.body.device_list);
  for (auto& remote : answer.body.infrared_remote_list) devices.push_back(std::move(remote.device));
  return devices;
}

Result<SwitchBotDeviceStatus> fetch_switchbot_device_status(std::string_view device_id,
                                                            const SwitchBotOptions& options) {
  // The id is encoded because it lands inside the path, where a raw slash would split it into two
  // segments.
  HALVO_ASSIGN_OR_RETURN(auto answer, device_request<SwitchBotDeviceStatus>(
      "/v1.1/devices/" + text::percent_encode(device_id) + "/status", options));
  return std::move(answer.body);
}

}  // namespace halvo::switchbot
