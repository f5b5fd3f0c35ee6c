#pragma once
// The settings of the Withings OAuth client, kept for the front end, which
// builds the authorisation request and talks to the token endpoint itself.
// The store file halvo_withings_config.json holds `withings_config` with
// clientId, redirectUri, authUrl and tokenUrl; the client secret lives in the
// user's credential store (entry kClientSecretCredential), never in the file.
// An object written earlier with clientSecret in the clear is still read; its
// secret is used when the credential store has none, and the next save drops
// it from the file.
#include <optional>
#include <string>
#include <string_view>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::withings {

inline constexpr std::string_view kConfigStore = "halvo_withings_config.json";
inline constexpr std::string_view kClientSecretCredential = "withings_client_secret";

struct WithingsAuthConfig {
  std::string client_id;
  std::string client_secret;
  std::string redirect_uri;
  std::string auth_url;
  std::string token_url;
};

// Errors: "Store Build Error: ", "Store Save Error: ", "Secret Error: " (the
// credential store cannot be read or written), each with the cause.
Status set_withings_config(const WithingsAuthConfig& config);
// None when nothing is stored. A stored value that is no settings object, or
// one without a client secret anywhere, fails with "Deserialize Error: ".
Result<std::optional<WithingsAuthConfig>> get_withings_config();

}  // namespace halvo::withings

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::withings, WithingsAuthConfig,
                                  HALVO_FIELDS(client_id, client_secret, redirect_uri, auth_url, token_url));
