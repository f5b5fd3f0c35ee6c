#include "domains/health/yazio/api/yazio_settings.h"

#include <optional>

#include "platform/env/env.h"
#include "platform/secrets/secrets.h"
#include "platform/store/store.h"

namespace halvo::yazio {
namespace {

// A value of the settings file; nothing when the file or the key is missing,
// unreadable or not a string.
std::optional<std::string> file_setting(std::string_view key) {
  auto store = store::Store::open(kSettingsFile);
  if (!store) return std::nullopt;
  (void)(*store)->reload();
  auto value = (*store)->get(key);
  if (!value || !value->is_string()) return std::nullopt;
  auto clear = secrets::unprotect(value->get_ref<const std::string&>());
  if (!clear) return std::nullopt;
  return *clear;
}

std::string setting(std::string_view env_name, std::string_view key, std::string_view fallback) {
  if (auto v = env::get_non_empty(env_name)) return *v;
  if (auto v = file_setting(key); v && !v->empty()) return *v;
  return std::string(fallback);
}

}  // namespace

YazioOptions yazio_options() {
  YazioOptions o{http::service_options("yazio")};
  // The settings file's address counts where the environment names none.
  o.base_url = http::base_url("yazio", [] { return file_setting("yazio_api_base"); });
  o.client_id = setting("HALVO_YAZIO_CLIENT_ID", "yazio_client_id", "");
  o.client_secret = setting("HALVO_YAZIO_CLIENT_SECRET", "yazio_client_secret", "");
  return o;
}

}  // namespace halvo::yazio
