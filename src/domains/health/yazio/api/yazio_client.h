#pragma once
// The client of the Yazio web API: the password-grant login, the token it
// yields (kept until the service's expiry, never refreshed), and the request
// step shared by the login and the read operations (yazio_reads.h).
//
// Errors are their display texts:
//   a request      "Request error: " + the HTTP client's text
//                  "Request error: error decoding response body: " + the reader's message
//                  "HTTP error: <status> <reason phrase or Unknown>" (the body is dropped)
//                  "JSON error: " + the reader's message (an answer with no content)
//   a login        "Token resolution error: " + one of the above, or
//                  "Token resolution error: HTTP error: 400 Incomplete or missing credentials provided. ..."
//                  "Token resolution error: Configuration error: ..." (no client id or secret set)
// Nothing here logs; the token and the password never appear in a text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "domains/health/yazio/api/yazio_settings.h"
#include "platform/http/http.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::yazio {

// Yields a username and a password each time it is called.
using CredentialSource = std::function<std::pair<std::string, std::string>()>;

// A source that hands out fresh copies of the two texts on every call.
CredentialSource clone_credential_pair(std::string username, std::string password);

struct YazioAuthInit {
  CredentialSource credentials;
};

struct YazioToken {
  std::string token_type;
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;
  std::uint64_t expires_at = 0;  // whole seconds since the Unix epoch
};

class YazioAuth {
 public:
  YazioAuth(YazioAuthInit init, YazioOptions options);

  // The held token while the clock is before its expires_at; otherwise a new
  // password-grant login. A failed login leaves the held token as it was.
  Result<YazioToken> request_password_token();

  const YazioOptions& options() const { return options_; }

 private:
  YazioOptions options_;
  CredentialSource credentials_;
  sync::Mutex slot_mutex_;  // held only to read or replace the slot
  std::optional<YazioToken> slot_ HALVO_GUARDED_BY(slot_mutex_);
};

// Builds the authenticator; sends nothing.
std::shared_ptr<YazioAuth> create_yazio_auth(YazioAuthInit init, YazioOptions options);

namespace detail {
struct Exchange {
  int status = 0;
  std::string body;
};
// Sends one request to the API base + path; fails with the texts above for a
// transport failure or a status outside 200..299.
Result<Exchange> send_yazio_request(http::Client& client, const YazioOptions& options, std::string_view method,
                                    std::string_view path, const http::Headers& headers,
                                    std::optional<std::string> body);
}  // namespace detail

// The request step: the answer read as T. An answer with status 204 is read as
// the JSON text null; T = std::optional<...> then gives none.
template <class T>
Result<T> fetch_yazio_json(http::Client& client, const YazioOptions& options, std::string_view method,
                           std::string_view path, const http::Headers& headers = {},
                           std::optional<std::string> body = std::nullopt) {
  HALVO_ASSIGN_OR_RETURN(auto exchange, detail::send_yazio_request(client, options, method, path, headers, std::move(body)));
  if (exchange.status == 204) {
    auto none = json::from_text<T>("null");
    if (!none) return fail(none.error().context("JSON error: "));
    return none;
  }
  auto read = json::from_text<T>(exchange.body);
  if (!read) return fail(http::decode_error(read.error()).context("Request error: "));
  return read;
}

// The authenticator and the two endpoint groups (user, products), each with
// its HTTP client. One client serves one command call.
class YazioClient {
 public:
  YazioClient(std::shared_ptr<YazioAuth> auth, std::shared_ptr<http::Client> user_http,
              std::shared_ptr<http::Client> product_http);

  YazioAuth& auth() { return *auth_; }
  const YazioOptions& options() const { return auth_->options(); }
  http::Client& user_http() { return *user_http_; }
  http::Client& product_http() { return *product_http_; }

 private:
  std::shared_ptr<YazioAuth> auth_;
  std::shared_ptr<http::Client> user_http_;
  std::shared_ptr<http::Client> product_http_;
};

// Builds a client on the options' HTTP client; sends nothing (the first request signs in).
YazioClient build_yazio_client(YazioAuthInit init, YazioOptions options);

}  // namespace halvo::yazio
