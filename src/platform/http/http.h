#pragma once
// HTTP client. Domains build a Request, hand it to a Client and get back a
// Response or the error text of a transport failure. The real client is
// libcurl (TLS verified, connect time-out 10 s, total 120 s unless the request
// says otherwise, bodies capped at 64 MiB, redirects followed up to 10 times);
// FakeClient (fake_client.h) stands in for it in tests.
//
// Transport error texts follow the forms the callers quote:
//   "error sending request for url (URL): operation timed out"
//   "error sending request for url (URL): error trying to connect: tcp connect error: Connection refused (os error 111)"
//   "request or response body error for url (URL): response body is larger than 67108864 bytes"
//   "builder error for url (URL): ..."   (a request that cannot be built)
// decode_error_text() gives "error decoding response body: <cause>" (decode_error() the
// same as an Error of the cause's kind).
// A transport failure before the request went out (no connection, no name,
// no TLS session: the service never saw it) is of kind ErrorKind::Unavailable;
// one after it had gone out (a reply that timed out, a broken body) is not.
//
// Nothing here logs; Request::describe() and redacted() give a form of the
// headers in which credentials are masked, for callers that want to log.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace halvo::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::milliseconds kDefaultConnectTimeout = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(120);
inline constexpr std::size_t kDefaultBodyLimit = 64u * 1024u * 1024u;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;  // bytes; sent when not empty or when the method is POST/PUT/PATCH
  std::chrono::milliseconds connect_timeout = kDefaultConnectTimeout;
  std::chrono::milliseconds timeout = kDefaultTimeout;  // whole exchange
  std::size_t body_limit = kDefaultBodyLimit;
  bool follow_redirects = true;

  // Builders for the common forms.
  static Request get(std::string url);
  static Request post(std::string url, std::string body, std::string content_type = "application/json");
  Request& header(std::string name, std::string value);
  Request& bearer(std::string_view token);  // Authorization: Bearer <token>
  Request& json_body(std::string json_text);  // body + Content-Type: application/json

  // "GET URL" and the headers, credentials masked.
  std::string describe() const;
  // The whole exchange's limit as the client applies it: `timeout`, or
  // kDefaultTimeout when it is not above zero.
  std::chrono::milliseconds time_limit() const { return timeout.count() > 0 ? timeout : kDefaultTimeout; }
};

struct Response {
  int status = 0;
  std::string reason;  // canonical reason phrase, empty when none
  Headers headers;     // in arrival order, names as sent
  std::string body;    // raw bytes
  std::string url;     // final address, after redirects

  bool success() const { return status >= 200 && status <= 299; }
  // First header of that name (case-insensitive).
  std::optional<std::string> header(std::string_view name) const;
  // "404 Not Found", "299 <unknown status code>".
  std::string status_text() const;
  // The body decoded by the charset the Content-Type names (UTF-8 when it
  // names none or one that is unknown); invalid sequences become U+FFFD.
  std::string text() const;
  // The same text without a copy where the body already is it (UTF-8,
  // valid, no byte-order mark); else text() is kept in `scratch`. The view
  // lives as long as the response and `scratch`.
  std::string_view text_view(std::string& scratch) const;
};

// The canonical reason phrase of a status code, empty when it has none.
std::string_view canonical_reason(int status);
// Code, a blank and the reason phrase, or "<unknown status code>".
std::string status_text(int status);

// The kind of a failure status, for callers that decide on it: 400 and 422
// InvalidArgument, 401 and 403 PermissionDenied, 404 and 410 NotFound, 409
// AlreadyExists, 412 FailedPrecondition, 413 TooLarge, 408 and 504 TimedOut,
// 429 and the other 5xx Unavailable; any other Other.
ErrorKind status_error_kind(int status);

// "error decoding response body: " + cause; decode_error keeps the cause's kind.
std::string decode_error_text(std::string_view cause);
Error decode_error(Error cause);

// Header list with the values of sensitive headers (Authorization, apikey,
// cookies, tokens, keys, secrets, signatures) replaced by "***".
Headers redacted(const Headers& headers);
bool is_sensitive_header(std::string_view name);

// Converts a body from `charset` to UTF-8 (lossy). Unknown charsets are read as UTF-8.
std::string decode_text(std::string_view bytes, std::string_view charset);
// The charset parameter of a Content-Type value, lower-cased, or empty.
std::string charset_of(std::string_view content_type);

// The narrow edge domains are given.
class Client {
 public:
  virtual ~Client() = default;
  virtual Result<Response> send(const Request& request) = 0;
  // Sends all requests at once; results in the order of the requests. The
  // default sends one after the other.
  virtual std::vector<Result<Response>> send_all(const std::vector<Request>& requests);
};

// The real client on libcurl; one per process is enough (thread-safe).
std::shared_ptr<Client> curl_client();

// The process-wide client: curl_client() unless a test replaced it.
std::shared_ptr<Client> default_client();
void set_default_client(std::shared_ptr<Client> client);  // nullptr: back to curl

// Shorthands through default_client().
Result<Response> send(const Request& request);
std::vector<Result<Response>> send_all(const std::vector<Request>& requests);

// The outside services' base addresses and time limits: services.h.

}  // namespace halvo::http
