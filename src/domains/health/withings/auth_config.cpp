#include "domains/health/withings/auth_config.h"

#include "domains/health/withings/store_access.h"
#include "platform/secrets/credentials.h"

namespace halvo::withings {
namespace {

constexpr std::string_view kConfigKey = "withings_config";

// The stored form: the client secret only where settings were written before
// it moved to the credential store.
struct StoredAuthConfig {
  std::string client_id;
  std::optional<std::string> client_secret;
  std::string redirect_uri;
  std::string auth_url;
  std::string token_url;
};

}  // namespace
}  // namespace halvo::withings

template <>
struct halvo::json::Record<halvo::withings::StoredAuthConfig> {
  using T = halvo::withings::StoredAuthConfig;
  static constexpr std::string_view name = "WithingsAuthConfig";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields =
      std::make_tuple(field("client_id", &T::client_id), field("client_secret", &T::client_secret),
                      field("redirect_uri", &T::redirect_uri), field("auth_url", &T::auth_url),
                      field("token_url", &T::token_url));
};

namespace halvo::withings {

Status set_withings_config(const WithingsAuthConfig& config) {
  auto store = open_store(kConfigStore);
  if (!store) return fail(std::move(store.error()));
  if (auto put = secrets::write_credential(kClientSecretCredential, config.client_secret); !put)
    return fail("Secret Error: " + put.error());
  nlohmann::json stored = {{"clientId", config.client_id},
                           {"redirectUri", config.redirect_uri},
                           {"authUrl", config.auth_url},
                           {"tokenUrl", config.token_url}};
  (*store)->set(std::string(kConfigKey), std::move(stored));
  return save_store(**store);
}

Result<std::optional<WithingsAuthConfig>> get_withings_config() {
  auto store = open_store(kConfigStore);
  if (!store) return fail(std::move(store.error()));
  auto value = (*store)->get(kConfigKey);
  if (!value) return std::optional<WithingsAuthConfig>{};
  auto stored = json::from_value<StoredAuthConfig>(*value);
  if (!stored) return fail("Deserialize Error: " + stored.error());
  auto secret = secrets::read_credential(kClientSecretCredential);
  if (!secret) return fail("Secret Error: " + secret.error());
  std::optional<std::string> client_secret = *secret ? std::move(*secret) : std::move(stored->client_secret);
  if (!client_secret) return fail("Deserialize Error: missing field `clientSecret`");
  return std::optional<WithingsAuthConfig>(WithingsAuthConfig{std::move(stored->client_id), std::move(*client_secret),
                                                              std::move(stored->redirect_uri),
                                                              std::move(stored->auth_url),
                                                              std::move(stored->token_url)});
}

}  // namespace halvo::withings
