#pragma once
// What every Oura sync shares: the API's base address, the token in the Oura store file, the
// requests to the usercollection endpoints and the addresses of the stored days.
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http.h"
#include "support/result.h"

namespace halvo::oura {

inline constexpr std::string_view kOuraStoreFile = "halvo_oura_store.json";
inline constexpr std::string_view kOuraTokenKey = "oura_token";
inline constexpr std::string_view kOuraPublicBaseUrl = "https://api.ouraring.com";

// HALVO_OURA_BASE_URL when set, else the public address.
std::string oura_base_url();

// The token as stored: the store's own error text when the file cannot be opened; none when
// the key is missing or does not hold a JSON string (an empty string is a token).
Result<std::optional<std::string>> read_oura_token();

// Sets `oura_token` to the token as given and saves. Errors: "Store Build Error: " or
// "Save Error: " followed by the store's text.
Status save_oura_token(const std::string& token);

// GET <base>/v2/usercollection/<endpoint>?start_date=<first>&end_date=<last> with the token as
// bearer (masked wherever requests are described).
http::Request oura_collection_request(std::string_view endpoint, std::string_view token, std::string_view first,
                                      std::string_view last);

// The hosted database's REST address and key from SUPABASE_URL / SUPABASE_KEY of the process
// environment; the error text names the missing one as the caller words it.
struct RestTarget {
  std::string url;
  std::string key;
};
Result<RestTarget> rest_target_from_env(std::string_view url_missing, std::string_view key_missing);

// GET <url>/rest/v1/oura_data<query> with `apikey` and `Authorization`, in this order.
http::Request oura_data_request(const RestTarget& target, std::string method, std::string_view query);

}  // namespace halvo::oura
