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

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, TokenResponse,
                            HALVO_FIELDS(token_type, access_token, refresh_token, expires_in));
