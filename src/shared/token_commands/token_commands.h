#pragma once
// The OAuth token commands and the provider action commands. Every command
// that names a provider serves only "withings": another name is refused inside
// the answer (success false, error "Unsupported provider: <name>"). For
// "withings" each builds its own token manager (get_token_manager) and drops it
// when it answers; failing to build it fails the call with
// "Failed to create WithingsService: <error>".
#include <optional>
#include <string>
#include <variant>

#include "shared/token_commands/token_command_records.h"
#include "shared/token_manager/token_records.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::token_commands {

template <class T = std::monostate>
using TokenAnswer = Result<TokenCommandResponse<T>>;

TokenAnswer<bool> is_authenticated(const Outside& outside, const ProviderParam& params);
TokenAnswer<bool> is_refreshing(const Outside& outside, const ProviderParam& params);
TokenAnswer<> get_provider_info(const Outside& outside, const ProviderParam& params);
TokenAnswer<TokenStatusResponse> get_token_status(const Outside& outside, const ProviderParam& params);
TokenAnswer<> clear_tokens(const Outside& outside, const ProviderParam& params);
TokenAnswer<std::string> test_token_manager(const Outside& outside, const ProviderParam& params);
TokenCommandResponse<json::Value> get_provider_status_overview();
TokenAnswer<std::string> wait_for_refresh_completion(const Outside& outside, const ProviderParam& params);
TokenAnswer<token_manager::OAuthTokens> get_stored_tokens(const Outside& outside, const std::string& provider);
TokenAnswer<> update_provider_config(const Outside& outside, const UpdateProviderConfigRequest& request);
TokenAnswer<token_manager::ProviderConfig> get_provider_config(const Outside& outside, const ProviderParam& params);
// expires_at: the request's, else now + expires_in; refresh_expires_at: the
// request's, else now + refresh_expires_in when given, else none. A sum beyond
// the 64-bit range is refused.
TokenAnswer<> store_tokens(const Outside& outside, const StoreTokensRequest& request);
// Forwards the token events of the provider's manager to the window as
// "token-event". The process keeps one forwarding per provider: a later call
// answers the same and leaves the running one in place.
TokenAnswer<std::string> start_event_listener(const Outside& outside, const ProviderParam& params);

TokenAnswer<> execute_provider_action(const Outside& outside, const ProviderParam& params, const std::string& action,
                                      const json::Value& params_value);
TokenAnswer<> fetch_measurements(const Outside& outside, const ProviderParam& params, const std::string& start_date,
                                 const std::string& end_date);
TokenCommandResponse<json::Value> debug_parameter_structure(const std::string& provider,
                                                            const std::optional<std::string>& provider_name);

}  // namespace halvo::token_commands
