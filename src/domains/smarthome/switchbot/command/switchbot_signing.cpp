#include "domains/smarthome/switchbot/command/switchbot_signing.h"

#include "support/crypto.h"
#include "support/uuid.h"

namespace halvo::switchbot {

std::string switchbot_sign(std::string_view token, std::string_view secret, std::string_view t,
                           std::string_view nonce) {
  std::string message(token);
  message += t;
  message += nonce;
  auto mac = crypto::hmac_sha256(secret, message);
  return crypto::base64_encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

Result<SwitchBotSignature> sign_switchbot_request(std::string_view token, std::string_view secret,
                                                  const time::Clock& clock) {
  auto t = time::unix_millis_text(clock);
  if (!t) return fail(t.error().context("Time error: "));
  SwitchBotSignature s;
  s.t = std::move(*t);
  s.nonce = uuid::new_v4().to_string();
  s.sign = switchbot_sign(token, secret, s.t, s.nonce);
  return s;
}

}  // namespace halvo::switchbot
