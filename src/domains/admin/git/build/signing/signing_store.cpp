/*
 * Reads and writes the two signing entries of the build store. The public functions only choose
 * the entry; read_entry and write_entry do the work and open the store anew on each call. Values
 * are protected on the way in and, when found protected, unprotected on the way out.
 */
#include "domains/admin/git/build/signing/signing_store.h"

#include "platform/secrets/secrets.h"
#include "platform/store/store.h"
#include "support/result.h"

namespace halvo::build {
namespace {

Result<store::StoreHandle> open_build_store() {
  auto s = store::Store::open(kBuildStoreFile);
  if (!s) return fail(s.error().context("Store Build Error: "));
  return s;
}

// An empty optional means absent, while an error means the store did not open or the value could
// not be unprotected. That error names the entry, not its content.
Result<std::optional<std::string>> read_entry(std::string_view key) {
  HALVO_ASSIGN_OR_RETURN(auto s, open_build_store());
  auto v = s->get(key);
  if (!v || !v->is_string()) return std::optional<std::string>{};
  const auto& stored = v->get_ref<const std::string&>();
  if (!secrets::is_protected(stored)) return std::optional<std::string>(stored);
  auto clear = secrets::unprotect(stored);
  if (!clear) return fail(clear.error().context("Store Build Error: " + std::string(key) + ": "));
  return std::optional<std::string>(std::move(*clear));
}

Status write_entry(std::string_view key, std::string_view value) {
  HALVO_ASSIGN_OR_RETURN(auto s, open_build_store());
  // Protected before the entry is set, so a failure here leaves the stored value as it was.
  auto sealed = secrets::protect(value);
  if (!sealed) return fail(sealed.error().context("Save Error: "));
  if (auto saved = s->set_and_save(std::string(key), std::move(*sealed)); !saved)
    return fail(saved.error().context("Save Error: "));
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_signing_private_key() { return read_entry(kPrivateKeyEntry); }
Result<std::optional<std::string>> read_signing_password() { return read_entry(kPasswordEntry); }

Status write_signing_private_key(std::string_view key) { return write_entry(kPrivateKeyEntry, key); }
Status write_signing_password(std::string_view password) { return write_entry(kPasswordEntry, password); }

}  // namespace halvo::build
