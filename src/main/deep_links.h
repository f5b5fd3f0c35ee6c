#pragma once
// Deep links of the scheme `halvo`. A URL halvo://oauth/withings/callback?...
// carries the code of the Withings sign-in; it reaches the application on a
// second start's command line or as the event `deep-link://new-url`. Both
// roads use the one matcher below, and the event `withings-oauth-callback`
// (the code as a JSON string) is emitted only when the URL's `state` equals
// the OAuth state the application keeps; otherwise a warning is logged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/console.h"
#include "platform/shell/app.h"
#include "support/result.h"

namespace halvo::app {

struct OAuthCallback {
  std::string code;                  // first `code`, form-decoded
  std::optional<std::string> state;  // first `state`, form-decoded
};

// Parses `url` by the WHATWG URL rules and matches scheme `halvo`, host
// `oauth`, path `/withings/callback` (exactly) with a `code` in the query.
// Fails when the text is no URL; none when it does not match.
Result<std::optional<OAuthCallback>> match_withings_callback(std::string_view url);

// The state kept by the Withings sign-in (`oauth_state` of
// halvo_withings_oauth_store.json), or none.
std::optional<std::string> kept_withings_oauth_state();

// Emits `withings-oauth-callback` when the callback's state matches the kept
// one. True when emitted.
bool deliver_withings_callback(const OAuthCallback& callback, const Console& console);

// The second start's command line (argv[0] first); then brings `main` to the front.
void second_instance_handler(shell::App& app, const std::vector<std::string>& args, const Console& console);

// The listener of `deep-link://new-url`: a JSON array of URL texts.
void handle_deep_link_urls(std::string_view payload_json, const Console& console);

// Subscribes handle_deep_link_urls to the event bus for the rest of the process.
void listen_for_deep_links(const Console& console);

}  // namespace halvo::app
