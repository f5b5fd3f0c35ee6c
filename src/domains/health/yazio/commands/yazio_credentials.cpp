#include "domains/health/yazio/commands/yazio_credentials.h"

#include "platform/secrets/secrets.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::yazio {
namespace {

struct YazioSettingsResponse {
  bool has_credentials = false;
  std::optional<std::string> username;
};

std::optional<std::string> stored_username(const store::Store& store) {
  auto value = store.get(kUsernameKey);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> stored_password(const store::Store& store) {
  auto value = store.get(kPasswordKey);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (!value->is_object() || !value->contains("protected") || !(*value)["protected"].is_string()) return std::nullopt;
  const auto& text = (*value)["protected"].get_ref<const std::string&>();
  if (!secrets::is_protected(text)) return std::nullopt;
  auto clear = secrets::unprotect(text);
  if (!clear) return std::nullopt;
  return *clear;
}

}  // namespace
}  // namespace halvo::yazio

HALVO_JSON_RECORD_OF(halvo::yazio, YazioSettingsResponse, field("hasCredentials", &C::has_credentials),
                     HALVO_FIELDS(username));

namespace halvo::yazio {

Result<store::StoreHandle> open_credentials_store(bool reload) {
  auto store = store::Store::open(kCredentialsFile);
  if (!store) return fail(store.error().context("Failed to create store: "));
  if (reload) (void)(*store)->reload();
  return *store;
}

std::optional<YazioCredentials> read_credentials(const store::Store& store) {
  auto username = stored_username(store);
  auto password = stored_password(store);
  if (!username || !password) return std::nullopt;
  return YazioCredentials{std::move(*username), std::move(*password)};
}

Result<std::optional<YazioCredentials>> load_yazio_credentials(bool reload) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials_store(reload));
  return read_credentials(*store);
}

Result<std::string> store_yazio_credentials(const std::string& username, const std::string& password) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials_store());
  auto protected_password = secrets::protect(password);
  if (!protected_password) return fail(protected_password.error().context("Failed to save credentials: "));
  if (auto saved = store->save_changes({{std::string(kUsernameKey), username},
                                           {std::string(kPasswordKey),
                                            json::Value{{"protected", std::move(*protected_password)}}}});
      !saved)
    return fail(saved.error().context("Failed to save credentials: "));
  return std::string("null");
}

Result<std::string> clear_yazio_credentials() {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials_store());
  if (auto saved = store->save_changes({{std::string(kUsernameKey), std::nullopt},
                                           {std::string(kPasswordKey), std::nullopt}});
      !saved)
    return fail(saved.error().context("Failed to save changes: "));
  return std::string("null");
}

Result<std::string> get_yazio_settings() {
  HALVO_ASSIGN_OR_RETURN(auto store, open_credentials_store());
  auto username = stored_username(*store);
  return json::to_text(YazioSettingsResponse{username.has_value(), username});
}

}  // namespace halvo::yazio
