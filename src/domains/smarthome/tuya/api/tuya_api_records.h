#pragma once
// What the Tuya cloud exchanges with the client: the project credentials, the
// answer envelope of every call and the access-token result.
#include <cstdint>
#include <optional>
#include <string>

#include "support/json/json.h"

namespace halvo::tuya {

// The credentials of the user's cloud project; only read, never stored.
struct TuyaConfig {
  std::string access_id;
  std::string access_key;  // the signing key; never sent
};

struct TuyaTokenResponse {
  std::string access_token;
  std::string refresh_token;
  std::string uid;
  std::int64_t expire_time = 0;
};

// The envelope of every answer; R is the endpoint's result type.
template <class R>
struct TuyaApiResponse {
  bool success = false;
  std::optional<std::string> error_code;
  std::optional<std::string> error_msg;      // also read as "msg"
  std::optional<std::int64_t> numeric_code;  // also read as "code"
  std::optional<std::string> message;
  std::optional<R> result;
};

}  // namespace halvo::tuya

template <>
struct halvo::json::Record<halvo::tuya::TuyaConfig> {
  using T = halvo::tuya::TuyaConfig;
  static constexpr std::string_view name = "TuyaConfig";
  static constexpr auto fields = std::make_tuple(field("access_id", &T::access_id), field("access_key", &T::access_key));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::TuyaConfig);

template <>
struct halvo::json::Record<halvo::tuya::TuyaTokenResponse> {
  using T = halvo::tuya::TuyaTokenResponse;
  static constexpr std::string_view name = "TuyaTokenResponse";
  static constexpr auto fields =
      std::make_tuple(field("access_token", &T::access_token), field("refresh_token", &T::refresh_token),
                      field("uid", &T::uid), field("expire_time", &T::expire_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::tuya::TuyaTokenResponse);

template <class R>
struct halvo::json::Record<halvo::tuya::TuyaApiResponse<R>> {
  using T = halvo::tuya::TuyaApiResponse<R>;
  static constexpr std::string_view name = "TuyaApiResponse";
  static constexpr auto fields = std::make_tuple(
      field("success", &T::success), field("error_code", &T::error_code),
      field("error_msg", &T::error_msg).alias("msg"), field("numeric_code", &T::numeric_code).alias("code"),
      field("message", &T::message), field("result", &T::result));
};
