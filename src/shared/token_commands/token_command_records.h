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

HALVO_JSON_EXTERN_RECORD_OF(halvo::token_commands, ProviderParam,
                            field("provider_name", &C::provider_name).alias("provider").alias("providerName"));

HALVO_JSON_EXTERN_RECORD_OF(halvo::token_commands, StoreTokensRequest,
                            field("provider_name", &C::provider_name).alias("provider").alias("providerName"),
                            HALVO_FIELDS(access_token, refresh_token, expires_in, refresh_expires_in, expires_at,
                                         refresh_expires_at));

HALVO_JSON_EXTERN_RECORD_OF(halvo::token_commands, UpdateProviderConfigRequest,
                            field("provider_name", &C::provider_name).alias("provider").alias("providerName"),
                            HALVO_FIELDS(client_id, client_secret, token_url, scope));

HALVO_JSON_EXTERN_RECORD_OF(halvo::token_commands, TokenStatusResponse,
                            HALVO_FIELDS(status, message, requires_reauth, is_refreshing, expires_at,
                                         expires_in_seconds, expires_in_days, user_id, last_refresh));

template <class T>
struct halvo::json::Record<halvo::token_commands::TokenCommandResponse<T>> {
  using C = halvo::token_commands::TokenCommandResponse<T>;
  static constexpr std::string_view name = "TokenCommandResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(success, data, error, timestamp));
};
