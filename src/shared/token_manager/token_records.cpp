/*
 * Builds the config store key and the fallback provider settings, whose token address depends on
 * the environment settings passed in.
 */
#include "shared/token_manager/token_records.h"

#include "platform/http/services.h"

namespace halvo::token_manager {

std::string config_key(std::string_view provider_name) {
  std::string key = "provider:";
  key += provider_name;
  return key;
}

std::string default_token_url(const env::Settings& settings) {
  return http::base_url("withings", settings, {}) + "/v2/oauth2";
}

// The storage_key "tokens:withings" names the entry in the token file; this record itself is kept
// under "provider:withings", the result of config_key.
ProviderConfig default_provider_config(const env::Settings& settings) {
  return ProviderConfig{
      .name = std::string(kWithings),
      .client_id = "your_withings_client_id",
      .client_secret = "your_withings_client_secret",
      .token_url = default_token_url(settings),
      .scope = "user.metrics",
      .storage_key = "tokens:withings",
  };
}

}  // namespace halvo::token_manager

HALVO_JSON_RECORD_INSTANCE(halvo::token_manager::ProviderConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::token_manager::OAuthTokens);
