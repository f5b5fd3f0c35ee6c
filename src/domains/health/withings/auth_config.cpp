#include "domains/health/withings/auth_config.h"

#include "domains/health/withings/store_access.h"
#include "platform/secrets/credentials.h"
#include "support/result.h"

namespace halvo::withings {
namespace {

constexpr std::string_view kConfigKey = "withings_config";

}  // namespace

Status set_withings_config(const WithingsAuthConfig& config) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(kConfigStore));
  auto secret = secrets::credential_written(kClientSecretCredential, config.client_secret);
  if (!secret) return fail(secret.error().context("Secret Error: "));
  json::Value stored = {{"clientId", config.client_id},
                        {"redirectUri", config.redirect_uri},
                        {"authUrl", config.auth_url},
                        {"tokenUrl", config.token_url}};
  // The secret and the rest of the settings are one pair for the token endpoint: both files
  // take them, or neither does.
  auto saved = store::save_together({std::move(*secret), {std::move(store), {{std::string(kConfigKey), std::move(stored)}}}});
  if (saved) return {};
  if (saved.error().store == 0) return fail(secrets::credential_save_error(saved.error().error).context("Secret Error: "));
  return saved_store(fail(std::move(saved.error().error)));
}

Result<std::optional<WithingsAuthConfig>> get_withings_config() {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(kConfigStore));
  auto value = store->get(kConfigKey);
  if (!value) return std::optional<WithingsAuthConfig>{};
  auto secret = secrets::read_credential(kClientSecretCredential);
  if (!secret) return fail(secret.error().context("Secret Error: "));
  // The credential store's secret wins over one an earlier write left in the file.
  if (value->is_object() && *secret) (*value)["clientSecret"] = std::move(**secret);
  auto config = json::from_value<WithingsAuthConfig>(*value);
  if (!config) return fail(config.error().context("Deserialize Error: "));
  return std::optional<WithingsAuthConfig>(std::move(*config));
}

}  // namespace halvo::withings

HALVO_JSON_RECORD_INSTANCE(halvo::withings::WithingsAuthConfig);
