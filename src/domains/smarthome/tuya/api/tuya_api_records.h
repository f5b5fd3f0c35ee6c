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

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, TuyaConfig, HALVO_FIELDS(access_id, access_key));

HALVO_JSON_EXTERN_RECORD_OF(halvo::tuya, TuyaTokenResponse,
                            HALVO_FIELDS(access_token, refresh_token, uid, expire_time));

template <class R>
struct halvo::json::Record<halvo::tuya::TuyaApiResponse<R>> {
  using C = halvo::tuya::TuyaApiResponse<R>;
  static constexpr std::string_view name = "TuyaApiResponse";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELDS(success, error_code), field("error_msg", &C::error_msg).alias("msg"),
                      field("numeric_code", &C::numeric_code).alias("code"), HALVO_FIELDS(message, result));
};
