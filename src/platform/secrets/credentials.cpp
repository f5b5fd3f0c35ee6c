#include "platform/secrets/credentials.h"

#include "platform/secrets/secrets.h"
#include "platform/store/store.h"
#include "support/result.h"

namespace halvo::secrets {
namespace {

Result<store::StoreHandle> open_credentials() {
  auto store = store::Store::open(kCredentialStoreFile);
  if (!store) return fail("Credential Store Build Error: " + store.error());
  return store;
}

Status saved_credentials(Status saved) {
  if (!saved) return fail("Credential Store Save Error: " + saved.error());
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_credential(std::string_view name) {
  auto store = open_credentials();
  HALVO_TRY(store);
  auto value = (*store)->get(name);
  if (!value || !value->is_string()) return std::optional<std::string>();
  auto clear = unprotect(value->get<std::string>());
  HALVO_TRY(clear);
  return std::optional<std::string>(std::move(*clear));
}

Status write_credential(std::string_view name, std::string_view value) {
  auto store = open_credentials();
  HALVO_TRY(store);
  auto sealed = protect(value);
  HALVO_TRY(sealed);
  return saved_credentials((*store)->set_and_save(std::string(name), std::move(*sealed)));
}

Status delete_credential(std::string_view name) {
  auto store = open_credentials();
  HALVO_TRY(store);
  // Nothing to write when the name is not there.
  return saved_credentials((*store)->change_and_save([&](json::Value& entries) { return entries.erase(name) > 0; }));
}

}  // namespace halvo::secrets
