#include "domains/smarthome/tuya/api/tuya_signing.h"

#include "support/crypto.h"

namespace halvo::tuya {

std::string build_string_to_sign(std::string_view method, std::string_view path, std::string_view body) {
  std::string out(method);
  out += '\n';
  out += crypto::sha256_hex(body);
  out += "\n\n";
  out += path;
  return out;
}

std::string hmac_sha256_hex(std::string_view message, std::string_view key) {
  return crypto::hex_upper(crypto::hmac_sha256(key, message));
}

std::string request_sign(std::string_view access_id, std::string_view access_key,
                         const std::optional<std::string>& access_token, std::string_view t, std::string_view method,
                         std::string_view path, std::string_view body) {
  std::string message(access_id);
  if (access_token) message += *access_token;
  message += t;
  message += build_string_to_sign(method, path, body);
  return hmac_sha256_hex(message, access_key);
}

Result<std::string> millis_text(const time::Clock& clock) {
  auto since = time::since_unix_epoch(clock.now());
  if (!since) return fail(std::move(since.error()));
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*since).count());
}

std::int64_t unix_seconds(const time::Clock& clock) {
  return std::chrono::floor<std::chrono::seconds>(clock.now().time_since_epoch()).count();
}

}  // namespace halvo::tuya
