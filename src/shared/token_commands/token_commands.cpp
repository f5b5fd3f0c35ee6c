/*
 * Answers the token commands for the one provider served. Most commands hand a small body to
 * with_manager, which builds a fresh token manager, runs the body on it and wraps the value in a
 * timestamped response. Failures take two routes: a refusal is a successful Result whose response
 * says success false, while an error from the manager or the body fails the Result itself. These
 * functions keep no state of their own between calls.
 */
#include "shared/token_commands/token_commands.h"

#include <fmt/format.h>

#include "platform/outside/outside.h"
#include "shared/token_manager/token_events.h"
#include "shared/token_manager/token_manager.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::token_commands {
namespace {

std::string unsupported(std::string_view provider) { return "Unsupported provider: " + text::quoted_start(provider); }

// The frame every provider command shares: refuse other providers in the
// answer, build the manager, run `body` on it, answer its value. The manager is
// dropped before the answer's timestamp is taken.
template <class T, class Body>
TokenAnswer<T> with_manager(const Outside& outside, std::string_view provider, Body&& body) {
  // The comparison is exact, so "Withings" with a capital is refused too, and a refusal costs no
  // manager.
  if (provider != token_manager::kWithings) return TokenCommandResponse<T>::refused(unsupported(provider));
  // The lambda runs at once and owns the manager, so leaving it destroys the manager. An error
  // returned inside leaves with_manager as a failed Result, not as a response with success false.
  HALVO_ASSIGN_OR_RETURN(T data, [&]() -> Result<T> {
    auto manager = token_manager::get_token_manager(outside);
    if (!manager) return fail(manager.error().context("Failed to create WithingsService: "));
    return body(*manager);
  }());
  return TokenCommandResponse<T>::ok(std::move(data));
}

// Adds without wrapping: 1000 and 3600 give 4600, while a sum past the 64-bit range gives an error
// naming key. Negative seconds are accepted and give a time before now. The error already starts
// with "Failed to store tokens: ", so callers return it without adding context.
Result<std::int64_t> add_seconds(std::int64_t now, std::int64_t seconds, std::string_view key) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(now, seconds, &sum)) {
    return fail(fmt::format("Failed to store tokens: {} {} is out of range for an expiry time", key, seconds));
  }
  return sum;
}

}  // namespace

TokenAnswer<bool> is_authenticated(const Outside& outside, const ProviderParam& params) {
  return with_manager<bool>(outside, params.provider_name,
                            [](token_manager::TokenManager& m) -> Result<bool> { return m.has_stored_tokens(); });
}

TokenAnswer<bool> is_refreshing(const Outside& outside, const ProviderParam& params) {
  return with_manager<bool>(outside, params.provider_name,
                            [](token_manager::TokenManager& m) -> Result<bool> { return m.refresh_in_progress(); });
}

// For the served provider this fails the call itself, and only once a manager was built, so a
// failure to build one is reported first.
TokenAnswer<> get_provider_info(const Outside& outside, const ProviderParam& params) {
  return with_manager<std::monostate>(outside, params.provider_name, [&](token_manager::TokenManager&) -> Result<std::monostate> {
    return fail("get_provider_info not yet implemented for provider: " + params.provider_name);
  });
}

TokenAnswer<TokenStatusResponse> get_token_status(const Outside& outside, const ProviderParam& params) {
  return with_manager<TokenStatusResponse>(outside, params.provider_name, [](token_manager::TokenManager& m) -> Result<TokenStatusResponse> {
    auto status = m.compute_token_status();
    if (!status) return fail(status.error().context("Failed to get token status: "));
    TokenStatusResponse r;
    // The status is worded by short_text here but by variant_name in test_token_manager, so the
    // two texts need not match.
    r.status = std::string(short_text(*status));
    r.message = "Token status retrieved successfully";
    r.requires_reauth = false;
    r.is_refreshing = m.refresh_in_progress();
    return r;
  });
}

TokenAnswer<> clear_tokens(const Outside& outside, const ProviderParam& params) {
  return with_manager<std::monostate>(outside, params.provider_name, [](token_manager::TokenManager& m) -> Result<std::monostate> {
    if (auto s = m.clear_stored_tokens(); !s) return fail(s.error().context("Failed to clear tokens: "));
    return std::monostate{};
  });
}

TokenAnswer<std::string> test_token_manager(const Outside& outside, const ProviderParam& params) {
  return with_manager<std::string>(outside, params.provider_name, [](token_manager::TokenManager& m) -> Result<std::string> {
    auto status = m.compute_token_status();
    if (!status) return fail(status.error().context("Failed to get token status: "));
    return fmt::format("Status: {}, Refreshing: {}", variant_name(*status), m.refresh_in_progress());
  });
}

// Needs no manager and so takes no Outside. The count is written by hand and has to follow the
// providers array. The timestamp inside data is read before the response's own, so the two can
// differ.
TokenCommandResponse<json::Value> get_provider_status_overview() {
  json::Value overview = json::Value::object();
  overview["providers"] = json::Value::array({std::string(token_manager::kWithings)});
  overview["timestamp"] = token_manager::unix_now();
  overview["total_providers"] = 1;
  return TokenCommandResponse<json::Value>::ok(std::move(overview));
}

TokenAnswer<std::string> wait_for_refresh_completion(const Outside& outside, const ProviderParam& params) {
  return with_manager<std::string>(outside, params.provider_name, [&](token_manager::TokenManager& m) -> Result<std::string> {
    // The wait happens inside the body, while the manager is still alive, so the response's
    // timestamp is taken after it.
    m.await_refresh_task();
    return params.provider_name + " refresh completed";
  });
}

TokenAnswer<token_manager::OAuthTokens> get_stored_tokens(const Outside& outside, const std::string& provider) {
  return with_manager<token_manager::OAuthTokens>(outside, provider, [](token_manager::TokenManager& m) -> Result<token_manager::OAuthTokens> {
    auto tokens = m.load_stored_tokens();
    if (!tokens) return fail(tokens.error().context("Failed to get stored tokens: "));
    return tokens;
  });
}

// Starts from the current config, so a field not set here is carried over; the request's token_url
// and scope are not read.
TokenAnswer<> update_provider_config(const Outside& outside, const UpdateProviderConfigRequest& request) {
  return with_manager<std::monostate>(outside, request.provider_name, [&](token_manager::TokenManager& m) -> Result<std::monostate> {
    // Only the client credentials change; name, token_url, scope and storage_key stay.
    token_manager::ProviderConfig updated = m.current_provider_config();
    updated.client_id = request.client_id;
    updated.client_secret = request.client_secret;
    if (auto s = m.replace_provider_config(std::move(updated)); !s) {
      return fail(s.error().context("Failed to update provider config: "));
    }
    return std::monostate{};
  });
}

TokenAnswer<token_manager::ProviderConfig> get_provider_config(const Outside& outside, const ProviderParam& params) {
  return with_manager<token_manager::ProviderConfig>(
      outside, params.provider_name, [](token_manager::TokenManager& m) -> Result<token_manager::ProviderConfig> { return m.current_provider_config(); });
}

TokenAnswer<> store_tokens(const Outside& outside, const StoreTokensRequest& request) {
  return with_manager<std::monostate>(outside, request.provider_name, [&](token_manager::TokenManager& m) -> Result<std::monostate> {
    // Read once so that both expiry times count from the same moment: at 1000, expires_in 3600 and
    // refresh_expires_in 7200 give 4600 and 8200.
    const std::int64_t now = token_manager::unix_now();
    token_manager::OAuthTokens tokens;
    tokens.access_token = request.access_token;
    tokens.refresh_token = request.refresh_token;
    tokens.expires_in = request.expires_in;
    // An explicit time wins and is stored as given; expires_in is kept beside it as sent, even if
    // the two disagree.
    if (request.expires_at) {
      tokens.expires_at = *request.expires_at;
    } else {
      HALVO_ASSIGN_OR_RETURN(auto at, add_seconds(now, request.expires_in, "expires_in"));
      tokens.expires_at = at;
    }
    if (request.refresh_expires_at) {
      tokens.refresh_expires_at = request.refresh_expires_at;
    } else if (request.refresh_expires_in) {
      HALVO_ASSIGN_OR_RETURN(auto at, add_seconds(now, *request.refresh_expires_in, "refresh_expires_in"));
      tokens.refresh_expires_at = at;
    }
    // Reached only after the sums that were needed have held, so an overflow returns before
    // anything is saved.
    if (auto s = m.save_tokens(tokens); !s) return fail(s.error().context("Failed to store tokens: "));
    return std::monostate{};
  });
}

TokenAnswer<std::string> start_event_listener(const Outside& outside, const ProviderParam& params) {
  return with_manager<std::string>(outside, params.provider_name, [&](token_manager::TokenManager& m) -> Result<std::string> {
    // Hands over the manager that with_manager built, through the reference, so forwarding need
    // not end with this call. m must not be used past this line; the text below is built from
    // params alone.
    token_manager::start_forwarding(params.provider_name, std::move(m));
    return params.provider_name + " event listener started";
  });
}

TokenAnswer<> execute_provider_action(const Outside& outside, const ProviderParam& params, const std::string&, const json::Value&) {
  return with_manager<std::monostate>(outside, params.provider_name, [&](token_manager::TokenManager&) -> Result<std::monostate> {
    return fail("execute_provider_action not yet implemented for provider: " + params.provider_name);
  });
}

// Written without with_manager, whose body can only fail the call or lead to success true; the
// answer here is a response with success false. A manager that cannot be built still fails the
// call first, and the inner braces drop it before the timestamp is taken.
TokenAnswer<> fetch_measurements(const Outside& outside, const ProviderParam& params, const std::string&, const std::string&) {
  if (params.provider_name != token_manager::kWithings) return TokenCommandResponse<>::refused(unsupported(params.provider_name));
  {
    auto manager = token_manager::get_token_manager(outside);
    if (!manager) return fail(manager.error().context("Failed to create WithingsService: "));
  }
  return TokenCommandResponse<>::refused("fetch_measurements not yet implemented for provider: " +
                                         params.provider_name);
}

// Echoes its input for any provider name, with no manager. Lengths are byte counts, so "é" in
// UTF-8 counts as 2. An absent provider_name gives null for both name and length, while an empty
// one gives a length of 0. The two type entries are fixed texts.
TokenCommandResponse<json::Value> debug_parameter_structure(const std::string& provider,
                                                            const std::optional<std::string>& provider_name) {
  json::Value echo = json::Value::object();
  echo["provider"] = provider;
  echo["provider_length"] = provider.size();
  echo["provider_name"] = provider_name ? json::Value(*provider_name) : json::Value();
  echo["provider_name_length"] = provider_name ? json::Value(provider_name->size()) : json::Value();
  echo["provider_name_type"] = "Option<String>";
  echo["provider_type"] = "String";
  echo["timestamp"] = token_manager::unix_now();
  return TokenCommandResponse<json::Value>::ok(std::move(echo));
}

}  // namespace halvo::token_commands
