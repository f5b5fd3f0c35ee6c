#pragma once
// The routine's local store of scrambled files: one file per key, named
// key + ".enc", in LumenDay/secure_storage under the roaming data folder. A
// file holds the value's UTF-8 bytes, each combined by exclusive-or with the
// scramble key (repeating, from the file's first byte); no header, no
// checksum. This keeps the values out of plain sight only: it is no
// protection, and no secret may be stored here.
//
// The scramble key is the setting HALVO_SECURE_STORAGE_KEY of the settings
// the client was made with, read at each store and load, with the default
// every build before it used; files written under one key read back under
// another as other bytes. Files are rewritten atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::env {
class Settings;
}

namespace halvo::lumen_day {

inline constexpr std::string_view kDefaultScrambleKey = "lumenday_secure_storage_2024";

class SecureStorageClient {
 public:
  // `settings` must outlive the client and its copies.
  SecureStorageClient(std::filesystem::path folder, const env::Settings& settings)
      : folder_(std::move(folder)), settings_(&settings) {}
  const std::filesystem::path& folder() const { return folder_; }

  // "Failed to write to secure storage: <cause>"
  Status store(std::string_view key, std::string_view value) const;
  // None when the key's file is missing. "Failed to read from secure
  // storage: <cause>"; "Failed to decrypt data: <utf-8 fault>".
  Result<std::optional<std::string>> load(std::string_view key) const;
  // Nothing to do for a missing file. "Failed to delete from secure storage: <cause>"
  Status remove(std::string_view key) const;

 private:
  std::filesystem::path file(std::string_view key) const;
  std::filesystem::path folder_;
  const env::Settings* settings_;
};

// Resolves and creates the folder. "Failed to get app data directory", or
// the file system's text when the folder cannot be made.
Result<SecureStorageClient> build_secure_storage_client(const env::Settings& settings);

// The scramble key of `settings` (the setting, or the default when unset or empty).
std::string scramble_key(const env::Settings& settings);
// The exclusive-or with the repeating key (its own inverse).
std::string scramble(std::string_view bytes, std::string_view key);
// Unscrambles and checks UTF-8: "invalid utf-8 sequence of N bytes from index I"
// or "incomplete utf-8 byte sequence from index I" after "Failed to decrypt data: ".
Result<std::string> decrypt_stored_value(std::string_view bytes, std::string_view key);

}  // namespace halvo::lumen_day
