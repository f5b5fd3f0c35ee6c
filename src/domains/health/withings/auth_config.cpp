#include "domains/health/withings/auth_config.h"

#include "domains/health/withings/store_access.h"
#include "platform/secrets/credentials.h"
#include "support/result.h"

namespace halvo::withings {
namespace {

constexpr std::string_view kConfigKey = "withings_config";

}  // namespace

Status set_withings_config(const WithingsAuthConfig& config) {
  auto store = open_store(kConfigStore);
  HALVO_TRY(std::move(store));
  if (auto put = secrets::write_credential(kClientSecretCredential, config.client_secret); !put)
    return fail("Secret Error: " + put.error());
  json::Value stored = {{"clientId", config.client_id},
                        {"redirectUri", config.redirect_uri},
                        {"authUrl", config.auth_url},
                        {"tokenUrl", config.token_url}};
  return saved_store((*store)->set_and_save(std::string(kConfigKey), std::move(stored)));
}

Result<std::optional<WithingsAuthConfig>> get_withings_config() {
  auto store = open_store(kConfigStore);
  HALVO_TRY(std::move(store));
  auto value = (*store)->get(kConfigKey);
  if (!value) return std::optional<WithingsAuthConfig>{};
  auto secret = secrets::read_credential(kClientSecretCredential);
  if (!secret) return fail("Secret Error: " + secret.error());
  // The credential store's secret wins over one an earlier write left in the file.
  if (value->is_object() && *secret) (*value)["clientSecret"] = std::move(**secret);
  auto config = json::from_value<WithingsAuthConfig>(*value);
  if (!config) return fail("Deserialize Error: " + config.error());
  return std::optional<WithingsAuthConfig>(std::move(*config));
}

}  // namespace halvo::withings

HALVO_JSON_RECORD_INSTANCE(halvo::withings::WithingsAuthConfig);
