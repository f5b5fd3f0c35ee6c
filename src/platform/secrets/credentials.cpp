#include "platform/secrets/credentials.h"

#include "platform/secrets/secrets.h"
#include "platform/store/store.h"

namespace halvo::secrets {
namespace {

Result<store::StoreHandle> open_credentials() {
  auto store = store::Store::open(kCredentialStoreFile);
  if (!store) return fail("Credential Store Build Error: " + store.error());
  return store;
}

Status save_credentials(store::Store& store) {
  if (auto saved = store.save(); !saved) return fail("Credential Store Save Error: " + saved.error());
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_credential(std::string_view name) {
  auto store = open_credentials();
  if (!store) return fail(store.error());
  auto value = (*store)->get(name);
  if (!value || !value->is_string()) return std::optional<std::string>();
  auto clear = unprotect(value->get<std::string>());
  if (!clear) return fail(clear.error());
  return std::optional<std::string>(std::move(*clear));
}

Status write_credential(std::string_view name, std::string_view value) {
  auto store = open_credentials();
  if (!store) return fail(store.error());
  auto sealed = protect(value);
  if (!sealed) return fail(sealed.error());
  (*store)->set(std::string(name), *sealed);
  return save_credentials(**store);
}

Status delete_credential(std::string_view name) {
  auto store = open_credentials();
  if (!store) return fail(store.error());
  if (!(*store)->remove(name)) return {};
  return save_credentials(**store);
}

}  // namespace halvo::secrets
