#pragma once
// The user's credential store: named entries (an API key, a password) kept
// apart from the feature's own store file. Each value is protected (see
// secrets.h) and kept in the store file "halvo_credentials.json" of the app
// data folder, under the entry's name; the file never holds a clear value.
// A store file that cannot be opened fails with "Credential Store Build Error: ",
// one that cannot be written with "Credential Store Save Error: ", each
// followed by the store's error.
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/store.h"
#include "support/result.h"

namespace halvo::secrets {

inline constexpr std::string_view kCredentialStoreFile = "halvo_credentials.json";

// The entry's clear value, nothing when there is no such entry.
Result<std::optional<std::string>> read_credential(std::string_view name);
Status write_credential(std::string_view name, std::string_view value);
// Removing an entry that is not there is not an error.
Status delete_credential(std::string_view name);

// The same changes for a save together with other store files
// (store::save_together), so that a credential and the settings it belongs
// to are written as one: the credential store with its sealed entry, or with
// the entry's removal (no changes when it is not there). Fails as the two
// above do before they write.
Result<store::StoreChanges> credential_written(std::string_view name, std::string_view value);
Result<store::StoreChanges> credential_deleted(std::string_view name);
// The error of such a save that failed on the credential store, as the two
// above word it: "Credential Store Save Error: " and the store's error.
Error credential_save_error(const Error& store_error);

}  // namespace halvo::secrets
