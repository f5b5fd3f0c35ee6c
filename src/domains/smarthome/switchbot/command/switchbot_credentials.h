#pragma once
// The SwitchBot token and secret, kept in the store file
// "halvo_switchbot_store.json" as protected JSON strings (secrets.h). A clear
// string written before protection is read as the value it holds; a key that
// is absent or holds no string counts as missing. Values are never logged and
// never part of an error text.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::switchbot {

inline constexpr std::string_view kStoreFile = "halvo_switchbot_store.json";
inline constexpr std::string_view kTokenKey = "switchbot_token";
inline constexpr std::string_view kSecretKey = "switchbot_secret";

// Stores the protected form and saves at once. Errors: "Store Build Error: ",
// "Save Error: " + the store's (or the protection's) text.
Status set_credential(std::string_view key, std::string_view value);

// The clear value, nothing when missing. Errors: "Store Build Error: " + the
// store's text; a protected value that no longer decrypts fails with
// "Cannot read <key>: " + the cause.
Result<std::optional<std::string>> get_credential(std::string_view key);

}  // namespace halvo::switchbot
