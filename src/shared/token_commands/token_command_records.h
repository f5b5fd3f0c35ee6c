#pragma once
// The records the token commands exchange with the front end.
//
// ProviderParam, StoreTokensRequest and UpdateProviderConfigRequest take their
// first member under "provider_name", "provider" or "providerName" (two of them
// at once are a duplicate of `provider_name`); each also reads as a JSON array
// of its members in order.
//
// TokenCommandResponse<T>: {"success":..,"data":..,"error":..,"timestamp":..},
// data and error null when they hold nothing; timestamp in Unix seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shared/token_manager/token_clock.h"
#include "support/json/json.h"

namespace halvo::token_commands {

struct ProviderParam {
  std::string provider_name;
};

struct StoreTokensRequest {
  std::string provider_name;
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
  std::optional<std::int64_t> refresh_expires_in;
  std::optional<std::int64_t> expires_at;
  std::optional<std::int64_t> refresh_expires_at;
};

struct UpdateProviderConfigRequest {
  std::string provider_name;
  std::string client_id;
  std::string client_secret;
  std::string token_url;
  std::optional<std::string> scope;
};

struct TokenStatusResponse {
  std::string status;
  std::string message;
  bool requires_reauth = false;
  bool is_refreshing = false;
  std::optional<std::int64_t> expires_at;
  std::optional<std::int64_t> expires_in_seconds;
  std::optional<double> expires_in_days;
  std::optional<std::string> user_id;
  std::optional<std::int64_t> last_refresh;
};

// T: the payload type; std::monostate for answers without one (data always null).
template <class T = std::monostate>
struct TokenCommandResponse {
  bool success = false;
  std::optional<T> data;
  std::optional<std::string> error;
  std::int64_t timestamp = 0;

  static TokenCommandResponse ok(std::optional<T> value) {
    return TokenCommandResponse{true, std::move(value), std::nullopt, token_manager::unix_now()};
  }
  static TokenCommandResponse refused(std::string why) {
    return TokenCommandResponse{false, std::nullopt, std::move(why), token_manager::unix_now()};
  }
};

}  // namespace halvo::token_commands

template <>
struct halvo::json::Record<halvo::token_commands::ProviderParam> {
  using C = halvo::token_commands::ProviderParam;
  static constexpr std::string_view name = "ProviderParam";
  static constexpr auto fields =
      std::make_tuple(field("provider_name", &C::provider_name).alias("provider").alias("providerName"));
};
HALVO_JSON_EXTERN_RECORD(halvo::token_commands::ProviderParam);

template <>
struct halvo::json::Record<halvo::token_commands::StoreTokensRequest> {
  using C = halvo::token_commands::StoreTokensRequest;
  static constexpr std::string_view name = "StoreTokensRequest";
  static constexpr auto fields =
      std::make_tuple(field("provider_name", &C::provider_name).alias("provider").alias("providerName"),
                      field("access_token", &C::access_token), field("refresh_token", &C::refresh_token),
                      field("expires_in", &C::expires_in), field("refresh_expires_in", &C::refresh_expires_in),
                      field("expires_at", &C::expires_at), field("refresh_expires_at", &C::refresh_expires_at));
};
HALVO_JSON_EXTERN_RECORD(halvo::token_commands::StoreTokensRequest);

template <>
struct halvo::json::Record<halvo::token_commands::UpdateProviderConfigRequest> {
  using C = halvo::token_commands::UpdateProviderConfigRequest;
  static constexpr std::string_view name = "UpdateProviderConfigRequest";
  static constexpr auto fields =
      std::make_tuple(field("provider_name", &C::provider_name).alias("provider").alias("providerName"),
                      field("client_id", &C::client_id), field("client_secret", &C::client_secret),
                      field("token_url", &C::token_url), field("scope", &C::scope));
};
HALVO_JSON_EXTERN_RECORD(halvo::token_commands::UpdateProviderConfigRequest);

template <>
struct halvo::json::Record<halvo::token_commands::TokenStatusResponse> {
  using C = halvo::token_commands::TokenStatusResponse;
  static constexpr std::string_view name = "TokenStatusResponse";
  static constexpr auto fields = std::make_tuple(
      field("status", &C::status), field("message", &C::message), field("requires_reauth", &C::requires_reauth),
      field("is_refreshing", &C::is_refreshing), field("expires_at", &C::expires_at),
      field("expires_in_seconds", &C::expires_in_seconds), field("expires_in_days", &C::expires_in_days),
      field("user_id", &C::user_id), field("last_refresh", &C::last_refresh));
};
HALVO_JSON_EXTERN_RECORD(halvo::token_commands::TokenStatusResponse);

template <class T>
struct halvo::json::Record<halvo::token_commands::TokenCommandResponse<T>> {
  using C = halvo::token_commands::TokenCommandResponse<T>;
  static constexpr std::string_view name = "TokenCommandResponse";
  static constexpr auto fields = std::make_tuple(field("success", &C::success), field("data", &C::data),
                                                 field("error", &C::error), field("timestamp", &C::timestamp));
};
