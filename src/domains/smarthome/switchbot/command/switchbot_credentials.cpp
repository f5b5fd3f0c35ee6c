/*
 * Keeps credentials in a store file, protecting each value on the way in and unprotecting it on
 * the way out. Both functions open the store by the same file name on every call.
 */
#include "domains/smarthome/switchbot/command/switchbot_credentials.h"

#include "platform/secrets/secrets.h"
#include "platform/store/store.h"

namespace halvo::switchbot {

Status set_credential(std::string_view key, std::string_view value) {
  auto store = store::Store::open(kStoreFile);
  if (!store) return fail(store.error().context("Store Build Error: "));
  // Protection comes before the write, so a failure here leaves the stored value as it was.
  auto protected_value = secrets::protect(value);
  if (!protected_value) return fail(protected_value.error().context("Save Error: "));
  if (auto saved = (*store)->set_and_save(std::string(key), std::move(*protected_value)); !saved)
    return fail(saved.error().context("Save Error: "));
  return {};
}

Result<std::optional<std::string>> get_credential(std::string_view key) {
  auto store = store::Store::open(kStoreFile);
  if (!store) return fail(store.error().context("Store Build Error: "));
  auto stored = (*store)->get(key);
  // A missing value is a success with nothing in it, unlike a failed unprotect below, which is an
  // error.
  if (!stored || !stored->is_string()) return std::optional<std::string>{};
  auto clear = secrets::unprotect(stored->get_ref<const std::string&>());
  if (!clear) return fail(clear.error().context("Cannot read " + std::string(key) + ": "));
  return std::optional<std::string>(std::move(*clear));
}

}  // namespace halvo::switchbot
