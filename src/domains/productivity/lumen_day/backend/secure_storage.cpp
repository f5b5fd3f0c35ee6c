/*
 * Keeps each value in a file of its own, scrambled on the way out by store and unscrambled on the
 * way back by load. Both ask the settings for the scramble key at each call, so a value reads back
 * only while that setting is the same as when it was stored. After unscrambling, the bytes must be
 * valid UTF-8 or the load fails. The client is made by build_secure_storage_client, which makes
 * sure of the folder first.
 */
#include "domains/productivity/lumen_day/backend/secure_storage.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/env/settings.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/paths/paths.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::lumen_day {
namespace fs = std::filesystem;
namespace {

// Uses the error_code form so that nothing is thrown; a path that cannot be examined counts as
// missing.
bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !ec;
}

// The first UTF-8 fault of `bytes`, worded as the store's users expect.
std::optional<std::string> utf8_fault(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    // The decoder moves pos past what it read, also on a fault, so pos - start is the length of
    // the faulty sequence.
    if (text::decode_utf8(bytes, pos)) continue;
    const auto lead = static_cast<unsigned char>(bytes[start]);
    // Bytes C2 to F4 can open a longer sequence. A text that ends in E2 82 lacks its third byte
    // and is called incomplete; a final FF can open nothing and is called invalid.
    if (pos == bytes.size() && lead >= 0xC2 && lead <= 0xF4)
      return fmt::format("incomplete utf-8 byte sequence from index {}", start);
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", pos - start, start);
  }
  return std::nullopt;
}

}  // namespace

std::string scramble_key(const env::Settings& settings) {
  auto key = settings.get_non_empty("HALVO_SECURE_STORAGE_KEY");
  return key ? *key : std::string(kDefaultScrambleKey);
}

std::string scramble(std::string_view bytes, std::string_view key) {
  std::string out(bytes);
  // An empty key leaves the bytes as they are; the remainder below would otherwise divide by zero.
  if (key.empty()) return out;
  // With a three-byte key, byte 4 is combined with key byte 1. The letter A (41 hex) under k (6B
  // hex) becomes 2A, and 2A under k becomes 41 again.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

Result<std::string> decrypt_stored_value(std::string_view bytes, std::string_view key) {
  auto text = scramble(bytes, key);
  if (auto fault = utf8_fault(text)) return fail("Failed to decrypt data: " + *fault);
  return text;
}

fs::path SecureStorageClient::file(std::string_view key) const { return folder_ / (std::string(key) + ".enc"); }

Status SecureStorageClient::store(std::string_view key, std::string_view value) const {
  // The file is readable and writable by its owner only.
  auto written = files::write_file_atomic(file(key), scramble(value, scramble_key(*settings_)), fs::perms::owner_read | fs::perms::owner_write);
  if (!written) return fail(written.error().context("Failed to write to secure storage: "));
  return {};
}

Result<std::optional<std::string>> SecureStorageClient::load(std::string_view key) const {
  const auto path = file(key);
  // Tested before the read so that a key never stored gives none instead of a read error.
  if (!path_exists(path)) return std::optional<std::string>{};
  auto bytes = files::read_file_bytes(path);
  if (!bytes) return fail(bytes.error().context("Failed to read from secure storage: "));
  HALVO_ASSIGN_OR_RETURN(auto text, decrypt_stored_value(*bytes, scramble_key(*settings_)));
  return std::optional<std::string>(std::move(text));
}

Status SecureStorageClient::remove(std::string_view key) const {
  const auto path = file(key);
  if (!path_exists(path)) return {};
  std::error_code ec;
  fs::remove(path, ec);
  // A file that vanishes after the check above sets no error, so the removal still succeeds.
  if (ec) return fail("Failed to delete from secure storage: " + ec.message());
  return {};
}

Result<SecureStorageClient> build_secure_storage_client(const env::Settings& settings) {
  auto roaming = paths::roaming_data_dir();
  if (!roaming) return fail("Failed to get app data directory");
  auto folder = *roaming / "LumenDay" / "secure_storage";
  // Only a missing folder is created; an existing one is taken as it is.
  if (!path_exists(folder)) {
    HALVO_TRY(paths::ensure_private_dir(folder));
  }
  return SecureStorageClient(std::move(folder), settings);
}

}  // namespace halvo::lumen_day
