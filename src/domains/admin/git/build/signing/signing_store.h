#pragma once
// The build store file: the signing private key of the bundler and the
// password of that key, kept protected at rest (platform/secrets). A value
// stored in the clear by an earlier version is read unchanged; an entry that
// is missing or holds anything but a JSON string is absent. Neither value
// ever reaches a log or an error text.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::build {

inline constexpr std::string_view kBuildStoreFile = "halvo_build_store.json";
inline constexpr std::string_view kPrivateKeyEntry = "vessa_signing_private_key";
inline constexpr std::string_view kPasswordEntry = "vessa_signing_password";

// "Store Build Error: ..." when the store cannot be opened.
Result<std::optional<std::string>> read_signing_private_key();
Result<std::optional<std::string>> read_signing_password();

// Protects the text, sets the entry and saves the store at once ("Save Error:
// ..." when it cannot be written).
Status write_signing_private_key(std::string_view key);
Status write_signing_password(std::string_view password);

}  // namespace halvo::build
