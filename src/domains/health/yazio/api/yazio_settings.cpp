#include "domains/health/yazio/api/yazio_settings.h"

#include <optional>

#include "platform/outside/outside.h"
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

std::string setting(const env::Settings& settings, std::string_view env_name, std::string_view key,
                    std::string_view fallback) {
  if (auto v = settings.get_non_empty(env_name)) return *v;
  if (auto v = file_setting(key); v && !v->empty()) return *v;
  return std::string(fallback);
}

}  // namespace

YazioOptions yazio_options(const Outside& outside) {
  YazioOptions o{outside.service("yazio")};
  // The settings file's address counts where the room's settings name none.
  o.base_url = outside.base_url("yazio", [] { return file_setting("yazio_api_base"); });
  o.client_id = setting(outside.setting(), "HALVO_YAZIO_CLIENT_ID", "yazio_client_id", "");
  o.client_secret = setting(outside.setting(), "HALVO_YAZIO_CLIENT_SECRET", "yazio_client_secret", "");
  return o;
}

}  // namespace halvo::yazio
