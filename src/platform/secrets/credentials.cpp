/*
 * Keeps named credentials in a store file as protected strings and turns them back into clear text
 * on reading. Writing and deleting take two steps: the change is first built together with the
 * open store it belongs to, then saved. Callers can take the built change and save it themselves,
 * or use the one-call forms, which save at once.
 */
#include "platform/secrets/credentials.h"

#include "platform/secrets/secrets.h"
#include "platform/store/store.h"
#include "support/result.h"

namespace halvo::secrets {
namespace {

Result<store::StoreHandle> open_credentials() {
  auto store = store::Store::open(kCredentialStoreFile);
  if (!store) return fail(store.error().context("Credential Store Build Error: "));
  return store;
}

// A credential change saved on its own: the store's one-file save, as the
// store's other callers make it.
Status save_alone(store::StoreChanges change) {
  // Deleting an absent name arrives here with an empty list and succeeds without a save.
  if (change.changes.empty()) return {};  // nothing to write
  if (auto saved = change.store->save_changes(std::move(change.changes)); !saved)
    return fail(credential_save_error(saved.error()));
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_credential(std::string_view name) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials());
  auto value = store->get(name);
  // A missing name and a non-string value both give an empty optional, while a failed unprotect is
  // an error.
  if (!value || !value->is_string()) return std::optional<std::string>();
  HALVO_ASSIGN_OR_RETURN(auto clear, unprotect(value->get<std::string>()));
  return std::optional<std::string>(std::move(clear));
}

Error credential_save_error(const Error& store_error) {
  return Error("Credential Store Save Error: " + store_error.text());
}

Result<store::StoreChanges> credential_written(std::string_view name, std::string_view value) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials());
  // Sealed before the change exists, so a failure here leaves nothing to save and the change never
  // holds clear text.
  HALVO_ASSIGN_OR_RETURN(auto sealed, protect(value));
  return store::StoreChanges{std::move(store), {{std::string(name), json::Value(std::move(sealed))}}};
}

Result<store::StoreChanges> credential_deleted(std::string_view name) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials());
  // The handle moves into the result, so later lookups must go through removal.store.
  store::StoreChanges removal{std::move(store), {}};
  // Nothing to write when the name is not there.
  if (removal.store->has(name)) removal.changes.emplace_back(std::string(name), std::nullopt);
  return removal;
}

Status write_credential(std::string_view name, std::string_view value) {
  HALVO_ASSIGN_OR_RETURN(auto change, credential_written(name, value));
  return save_alone(std::move(change));
}

Status delete_credential(std::string_view name) {
  HALVO_ASSIGN_OR_RETURN(auto change, credential_deleted(name));
  return save_alone(std::move(change));
}

}  // namespace halvo::secrets
