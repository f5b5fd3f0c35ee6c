#pragma once
// The store files of the Withings sign-in. The front end keeps its OAuth
// state in halvo_withings_oauth_store.json (`oauth_state`, a JSON string);
// a returned code whose state matches is kept in halvo_oauth_store.json as
// `oauth_code` {code, timestamp (Unix seconds)}, beside the callback
// registration `oauth_callback` {scheme, handler}.
//
// Error texts: "Store Build Error: <store text>", "Store Save Error: <store
// text>", "Deserialize Error: <reader message>" (a kept state that is no
// JSON string), "Invalid state parameter".
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::withings {

inline constexpr std::string_view kOAuthStateStore = "halvo_withings_oauth_store.json";
inline constexpr std::string_view kOAuthCodeStore = "halvo_oauth_store.json";

Status save_withings_oauth_state(std::string_view state);
Result<std::optional<std::string>> load_withings_oauth_state();
Status remove_withings_oauth_state();

// Compares `state` byte for byte with the kept one and removes the kept state
// in the same step under the store's lock, so one state admits one code; then
// stores the code with the clock's time. A missing or different state fails
// with "Invalid state parameter" and leaves everything as it was.
Status accept_oauth_code(std::string_view code, std::string_view state, const time::Clock& clock);

// Replaces `oauth_callback` with {scheme, handler}.
Status register_oauth_callback(std::string_view scheme, std::string_view handler);

}  // namespace halvo::withings
