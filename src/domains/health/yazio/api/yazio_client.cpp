/*
 * Signs in to the Yazio API with a password grant, keeps the token in memory and sends the HTTP
 * requests. request_password_token returns the held token while it is valid and otherwise checks
 * the credentials and the client settings before it posts the login. The login goes through
 * fetch_yazio_json, which calls send_yazio_request and decodes the answer. The token slot is the
 * state that callers of one YazioAuth share, guarded by slot_mutex_.
 */
#include "domains/health/yazio/api/yazio_client.h"

#include <chrono>
#include <limits>

#include "domains/health/yazio/types/token_response.h"
#include "support/sync/mutex.h"

namespace halvo::yazio {
namespace {

constexpr std::string_view kIncomplete =
    "Incomplete or missing credentials provided. Either `username` or `password` are missing.";

std::uint64_t unix_seconds(const time::Clock& clock) {
  auto since = time::since_unix_epoch(clock.now());
  if (!since) return 0;  // a clock before 1970 counts as the epoch itself
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(*since).count());
}

// Caps the sum at the largest 64-bit value: a huge expires_in would otherwise wrap round to a
// small expires_at and make the token look expired at once.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The login body: compact JSON, members in this order.
std::string login_body(const YazioOptions& o, const std::string& username, const std::string& password) {
  return "{\"client_id\":" + json::quote(o.client_id) + ",\"client_secret\":" + json::quote(o.client_secret) +
         ",\"username\":" + json::quote(username) + ",\"password\":" + json::quote(password) +
         ",\"grant_type\":\"password\"}";
}

// Names the unset variables for the error text, joined by " and " when both are empty; an empty
// result means that both are set.
std::string missing_settings(const YazioOptions& o) {
  std::string missing;
  if (o.client_id.empty()) missing = "HALVO_YAZIO_CLIENT_ID";
  if (o.client_secret.empty()) missing += missing.empty() ? "HALVO_YAZIO_CLIENT_SECRET" : " and HALVO_YAZIO_CLIENT_SECRET";
  return missing;
}

}  // namespace

CredentialSource clone_credential_pair(std::string username, std::string password) {
  return [username = std::move(username), password = std::move(password)] { return std::pair(username, password); };
}

YazioAuth::YazioAuth(YazioAuthInit init, YazioOptions options)
    : options_(std::move(options)), credentials_(std::move(init.credentials)) {}

std::shared_ptr<YazioAuth> create_yazio_auth(YazioAuthInit init, YazioOptions options) {
  return std::make_shared<YazioAuth>(std::move(init), std::move(options));
}

Result<YazioToken> YazioAuth::request_password_token() {
  {
    // The lock ends with this block, so it is not held during the login request. Two callers that
    // both find no valid token therefore each sign in, and the one that stores last fills the
    // slot.
    sync::Lock lock(slot_mutex_);
    // The comparison is strict: with expires_at 1000 the token is still used at second 999, and
    // second 1000 brings a new login.
    if (slot_ && unix_seconds(*options_.clock) < slot_->expires_at) return *slot_;
  }
  auto [username, password] = credentials_ ? credentials_() : std::pair<std::string, std::string>{};
  if (username.empty() || password.empty())
    return fail("Token resolution error: HTTP error: 400 " + std::string(kIncomplete));
  if (auto missing = missing_settings(options_); !missing.empty())
    return fail("Token resolution error: Configuration error: the Yazio client is not configured: set " + missing +
                " (or yazio_client_id / yazio_client_secret in " + std::string(kSettingsFile) + ")");

  auto answer = fetch_yazio_json<TokenResponse>(*options_.http, options_, "POST", "/oauth/token", {},
                                                login_body(options_, username, password));
  if (!answer) return fail(answer.error().context("Token resolution error: "));
  // expires_in is relative, so it is added to the clock read after the answer arrived: 3600
  // received at second 1000 gives expires_at 4600.
  YazioToken token{answer->token_type, answer->access_token, answer->refresh_token, answer->expires_in,
                   saturating_add(unix_seconds(*options_.clock), answer->expires_in)};
  sync::Lock lock(slot_mutex_);
  slot_ = token;
  return token;
}

namespace detail {

Result<Exchange> send_yazio_request(http::Client& client, const YazioOptions& options, std::string_view method,
                                    std::string_view path, const http::Headers& headers,
                                    std::optional<std::string> body) {
  http::Request request;
  request.method = std::string(method);
  request.url = options.base_url + std::string(path);
  request.headers = headers;
  if (body) request.body = std::move(*body);
  request.timeout = options.timeout;
  auto response = client.send(request);
  if (!response) return fail(response.error().context("Request error: "));
  if (!response->success()) {
    // A status without a standard phrase has an empty reason, and the text then says Unknown.
    auto reason = http::canonical_reason(response->status);
    return fail("HTTP error: " + std::to_string(response->status) + " " +
                (reason.empty() ? std::string("Unknown") : std::string(reason)));
  }
  return Exchange{response->status, std::move(response->body)};
}

}  // namespace detail

YazioClient::YazioClient(std::shared_ptr<YazioAuth> auth, std::shared_ptr<http::Client> user_http,
                         std::shared_ptr<http::Client> product_http)
    : auth_(std::move(auth)), user_http_(std::move(user_http)), product_http_(std::move(product_http)) {}

YazioClient build_yazio_client(YazioAuthInit init, YazioOptions options) {
  // Copied out first because options is moved from in the next statement. Both endpoint groups
  // share this one HTTP client.
  auto http = options.http;
  return YazioClient(create_yazio_auth(std::move(init), std::move(options)), http, http);
}

}  // namespace halvo::yazio
