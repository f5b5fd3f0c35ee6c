#pragma once
// The answer of the Yazio password-grant login.
#include <cstdint>
#include <string>

#include "support/json/json.h"

namespace halvo::yazio {

struct TokenResponse {
  std::string token_type;
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;
};

}  // namespace halvo::yazio

template <>
struct halvo::json::Record<halvo::yazio::TokenResponse> {
  using T = halvo::yazio::TokenResponse;
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields =
      std::make_tuple(field("token_type", &T::token_type), field("access_token", &T::access_token),
                      field("refresh_token", &T::refresh_token), field("expires_in", &T::expires_in));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::TokenResponse);
