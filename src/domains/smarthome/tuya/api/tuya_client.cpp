#include "domains/smarthome/tuya/api/tuya_client.h"

#include "domains/smarthome/tuya/api/tuya_signing.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::tuya {

TuyaClient::TuyaClient(TuyaConfig config, TuyaClientOptions options)
    : access_id_(std::move(config.access_id)),
      access_key_(std::move(config.access_key)),
      base_url_(std::move(options.base_url)),
      timeout_(options.timeout),
      http_(std::move(options.http)),
      clock_(options.clock),
      devices_(std::make_shared<ApiRateLimiter>(kDevicesLimit, *clock_)),
      properties_(std::make_shared<ApiRateLimiter>(kPropertiesLimit, *clock_)),
      control_(std::make_shared<ApiRateLimiter>(kControlLimit, *clock_)) {}

Result<std::string> TuyaClient::send_signed(std::string_view method, std::string_view path, std::string_view body,
                                            bool business) const {
  HALVO_ASSIGN_OR_RETURN(auto t, time::unix_millis_text(*clock_));
  const std::optional<std::string> no_token;
  const auto& token = business ? access_token_ : no_token;
  http::Request request;
  request.method = std::string(method);
  request.url = base_url_ + std::string(path);
  request.body = std::string(body);
  request.timeout = timeout_;
  request.header("client_id", access_id_);
  if (business) request.header("access_token", access_token_.value_or(""));
  request.header("sign", request_sign(access_id_, access_key_, token, t, method, path, body));
  request.header("t", t);
  request.header("sign_method", "HMAC-SHA256");
  request.header("Content-Type", "application/json");
  if (!business) request.header("User-Agent", "Halvo/1.0");
  HALVO_ASSIGN_OR_RETURN(auto response, http_->send(request));
  return response.text();
}

Result<TuyaTokenResponse> TuyaClient::request_access_token() {
  HALVO_ASSIGN_OR_RETURN(auto text, send_signed("GET", "/v1.0/token?grant_type=1", "", false));
  HALVO_ASSIGN_OR_RETURN(auto answer, json::from_text<TuyaApiResponse<TuyaTokenResponse>>(text));
  if (!answer.success) return fail("Authentication failed: " + text::quoted_start(answer.error_msg.value_or("")));
  if (!answer.result) return fail("No token result received");
  access_token_ = answer.result->access_token;
  return std::move(*answer.result);
}

}  // namespace halvo::tuya
