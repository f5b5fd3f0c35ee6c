/*
 * Hashes, authenticates and encodes byte strings through OpenSSL's one-shot calls, so no context
 * lives from one call to the next. Digests come back as raw bytes, and sha256_hex chains sha256
 * and hex_lower to turn one into text. The two Base64 functions size their buffers before the call
 * and trim them to the real length after it.
 */
#include "support/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace halvo::crypto {
namespace {

std::string hex(std::span<const std::uint8_t> bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    // High half first: with the lower-case digits, 0xaf gives `digits[10]` and then `digits[15]`,
    // so "af".
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

const unsigned char* data_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Digest sha256(std::string_view bytes) {
  Digest d{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_sha256(), nullptr);
  return d;
}

Digest hmac_sha256(std::string_view key, std::string_view message) {
  Digest d{};
  unsigned int len = 0;
  // OpenSSL refuses a null key pointer even for an empty key.
  static const unsigned char empty = 0;
  HMAC(EVP_sha256(), key.empty() ? &empty : data_of(key), static_cast<int>(key.size()), data_of(message),
       message.size(), d.data(), &len);
  return d;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) { return hex(bytes, "0123456789abcdef"); }
std::string hex_upper(std::span<const std::uint8_t> bytes) { return hex(bytes, "0123456789ABCDEF"); }

std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256(bytes)); }

std::string base64_encode(std::string_view bytes) {
  // The extra byte is for the NUL that EVP_EncodeBlock appends: 5 input bytes need 4 * 2 + 1 = 9,
  // and the resize to n = 8 drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data_of(bytes), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), data_of(text), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" gives n = 3, and its two `=` cut
  // that to the single byte "A".
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

}  // namespace halvo::crypto
