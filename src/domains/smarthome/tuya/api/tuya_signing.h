#pragma once
// Request signing of the Tuya cloud: every request carries an upper-case
// hexadecimal HMAC-SHA256, keyed with the project's access key, over
//   access id + access token (business requests only) + t + string to sign
// where the string to sign is
//   method "\n" sha256-hex(body) "\n" "\n" path-with-query
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::tuya {

std::string build_string_to_sign(std::string_view method, std::string_view path, std::string_view body);

// 64 upper-case hexadecimal digits.
std::string hmac_sha256_hex(std::string_view message, std::string_view key);

// The `sign` header of one request.
std::string request_sign(std::string_view access_id, std::string_view access_key,
                         const std::optional<std::string>& access_token, std::string_view t, std::string_view method,
                         std::string_view path, std::string_view body);

// Whole milliseconds since the Unix epoch as decimal text (the `t` header);
// a clock before the epoch fails with "second time provided was later than self".
Result<std::string> millis_text(const time::Clock& clock);

// Whole seconds since the Unix epoch (the fraction dropped), for the time
// stamps of answers and refreshes.
std::int64_t unix_seconds(const time::Clock& clock);

}  // namespace halvo::tuya
