#pragma once
// The OAuth settings of a provider and the tokens stored for it, as they are
// kept in the store files and answered to the front end.
//
//   halvo_oauth_config.json   "provider:<name>"  -> ProviderConfig
//   halvo_oauth_tokens.json   <storage_key>      -> OAuthTokens
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env/settings.h"
#include "support/json/json.h"

namespace halvo::token_manager {

// The only provider the system serves.
inline constexpr std::string_view kWithings = "withings";

inline constexpr std::string_view kConfigStoreFile = "halvo_oauth_config.json";
inline constexpr std::string_view kTokenStoreFile = "halvo_oauth_tokens.json";

struct ProviderConfig {
  std::string name;
  std::string client_id;
  std::string client_secret;
  std::string token_url;
  std::optional<std::string> scope;
  std::string storage_key;

  bool operator==(const ProviderConfig&) const = default;
};

struct OAuthTokens {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;  // seconds, as issued
  std::int64_t expires_at = 0;  // Unix seconds
  std::optional<std::int64_t> refresh_expires_at;

  bool operator==(const OAuthTokens&) const = default;
};

// "provider:" + name: the key of a configuration in the config store file.
std::string config_key(std::string_view provider_name);

// The token endpoint of the scale service: base address (service "withings",
// setting HALVO_WITHINGS_BASE_URL, read through `settings`) followed by /v2/oauth2.
std::string default_token_url(const env::Settings& settings);

// The built-in configuration of "withings", with placeholder client credentials.
ProviderConfig default_provider_config(const env::Settings& settings);

}  // namespace halvo::token_manager

HALVO_JSON_EXTERN_RECORD_OF(halvo::token_manager, ProviderConfig,
                            HALVO_FIELDS(name, client_id, client_secret, token_url, scope, storage_key));

HALVO_JSON_EXTERN_RECORD_OF(halvo::token_manager, OAuthTokens,
                            HALVO_FIELDS(access_token, refresh_token, expires_in, expires_at, refresh_expires_at));
