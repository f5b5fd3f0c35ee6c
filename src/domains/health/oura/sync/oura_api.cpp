#include "domains/health/oura/sync/oura_api.h"

#include "platform/env/env.h"
#include "platform/store/store.h"

namespace halvo::oura {

std::string oura_base_url() { return http::base_url("oura", kOuraPublicBaseUrl); }

Result<std::optional<std::string>> read_oura_token() {
  auto store = store::Store::open(kOuraStoreFile);
  if (!store) return fail(std::move(store.error()));
  auto value = (*store)->get(kOuraTokenKey);
  if (!value || !value->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(value->get<std::string>());
}

Status save_oura_token(const std::string& token) {
  auto store = store::Store::open(kOuraStoreFile);
  if (!store) return fail("Store Build Error: " + store.error());
  (*store)->set(std::string(kOuraTokenKey), token);
  if (auto saved = (*store)->save(); !saved) return fail("Save Error: " + saved.error());
  return {};
}

http::Request oura_collection_request(std::string_view endpoint, std::string_view token, std::string_view first,
                                      std::string_view last) {
  std::string url = oura_base_url();
  url += "/v2/usercollection/";
  url += endpoint;
  url += "?start_date=";
  url += first;
  url += "&end_date=";
  url += last;
  auto request = http::Request::get(std::move(url));
  request.bearer(token);
  request.timeout = http::timeout_setting("oura");  // HALVO_OURA_TIMEOUT_MS
  return request;
}

Result<RestTarget> rest_target_from_env(std::string_view url_missing, std::string_view key_missing) {
  auto url = env::get("SUPABASE_URL");
  if (!url) return fail(std::string(url_missing));
  auto key = env::get("SUPABASE_KEY");
  if (!key) return fail(std::string(key_missing));
  return RestTarget{std::move(*url), std::move(*key)};
}

http::Request oura_data_request(const RestTarget& target, std::string method, std::string_view query) {
  http::Request request;
  request.method = std::move(method);
  request.url = target.url + "/rest/v1/oura_data";
  request.url += query;
  request.header("apikey", target.key);
  request.header("Authorization", "Bearer " + target.key);
  return request;
}

}  // namespace halvo::oura
