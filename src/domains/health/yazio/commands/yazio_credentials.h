#pragma once
// The Yazio username and password in the store file "yazio_credentials.bin"
// of the app data folder: `yazio_username` as a JSON string, `yazio_password`
// in protected form, the JSON object {"protected": "<secrets' protected text>"}
// (a JSON string found there, written in the clear earlier, is read as the
// password itself). No other key is touched; nothing is logged.
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/store.h"
#include "support/result.h"

namespace halvo::yazio {

inline constexpr std::string_view kCredentialsFile = "yazio_credentials.bin";
inline constexpr std::string_view kUsernameKey = "yazio_username";
inline constexpr std::string_view kPasswordKey = "yazio_password";
inline constexpr std::string_view kNoCredentials =
    "No Yazio credentials found. Please configure your credentials first.";

struct YazioCredentials {
  std::string username;
  std::string password;
};

// Opens the store ("Failed to create store: " + the store's text); with
// `reload`, reads the file again, keeping what is held when that fails.
Result<store::StoreHandle> open_credentials_store(bool reload = true);

// Both values, or none when either is missing or unreadable.
std::optional<YazioCredentials> read_credentials(const store::Store& store);
Result<std::optional<YazioCredentials>> load_yazio_credentials(bool reload = true);

// The commands' bodies (answers as JSON text).
Result<std::string> store_yazio_credentials(const std::string& username, const std::string& password);
Result<std::string> clear_yazio_credentials();
Result<std::string> get_yazio_settings();

}  // namespace halvo::yazio
