#pragma once
// Digests, message authentication and Base64: SHA-256, HMAC-SHA256 and the
// standard padded Base64 alphabet (RFC 4648, "+" and "/"), on OpenSSL.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvo::crypto {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::string_view bytes);
// HMAC-SHA256 (RFC 2104): any key length, a key longer than the block is hashed first.
Digest hmac_sha256(std::string_view key, std::string_view message);

std::string hex_lower(std::span<const std::uint8_t> bytes);
std::string hex_upper(std::span<const std::uint8_t> bytes);
// 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

std::string base64_encode(std::string_view bytes);
// The bytes of padded standard Base64; nothing for any other text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace halvo::crypto
