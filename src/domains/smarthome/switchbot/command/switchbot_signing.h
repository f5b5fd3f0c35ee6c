#pragma once
// The authentication headers of a SwitchBot request: t (milliseconds since
// the epoch), a fresh v4 UUID as nonce, and sign = padded Base64 of the
// HMAC-SHA256, keyed with the secret, over token + t + nonce.
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::switchbot {

struct SwitchBotSignature {
  std::string t;
  std::string nonce;
  std::string sign;  // always 44 characters
};

std::string switchbot_sign(std::string_view token, std::string_view secret, std::string_view t,
                           std::string_view nonce);

// Error: "Time error: second time provided was later than self" for a clock
// before the epoch.
Result<SwitchBotSignature> sign_switchbot_request(std::string_view token, std::string_view secret,
                                                  const time::Clock& clock);

}  // namespace halvo::switchbot
