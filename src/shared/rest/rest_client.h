#pragma once
// Requests to the hosted database's REST interface (and its object storage).
// Every request carries `apikey: <key>` and `Authorization: Bearer <key>`, in
// that order, before any header the caller adds; addresses are the base text
// joined with the path exactly as given (no "/" added or removed, so a base
// ending in "/" gives a double slash, as the stored settings dictate).
//
//   rest::RestClient client(url + "/rest/v1", key, outside.http());
//   auto req = client.post("/timehalvo", body_json);
//   req.header("Prefer", "return=representation");
//   auto res = client.send_checked(req);   // non-2xx -> "Supabase error 409 Conflict: <body>"
//
// Transport failures come back as the HTTP client's own text. The base URL and
// key are the callers' (load_supabase_config in src/config reads them).
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/http.h"
#include "support/result.h"

namespace halvo::rest {

// "Supabase error " + "<code> <reason>" (or "<code> <unknown status code>") + ": " + body text.
std::string supabase_error_text(const http::Response& response);

class RestClient {
 public:
  // `http` is the room's client (its Outside's) and must not be null (std::invalid_argument).
  RestClient(std::string base, std::string key, std::shared_ptr<http::Client> http);

  const std::string& base() const { return base_; }
  const std::string& key() const { return key_; }
  http::Client& http() const { return *http_; }
  // The same key and HTTP client on another base (the object storage's, storage_base).
  RestClient at(std::string base) const { return RestClient(std::move(base), key_, http_); }

  // base + path, with the two authentication headers.
  http::Request request(std::string method, std::string_view path) const;
  http::Request get(std::string_view path) const { return request("GET", path); }
  http::Request del(std::string_view path) const { return request("DELETE", path); }
  // With the JSON body and "Content-Type: application/json" after the authentication headers.
  http::Request post(std::string_view path, std::string json_body) const;
  http::Request patch(std::string_view path, std::string json_body) const;

  // Sends; the response whatever its status, or the transport error text.
  Result<http::Response> send(const http::Request& request) const;
  // Sends; a status outside 200..299 becomes supabase_error_text.
  Result<http::Response> send_checked(const http::Request& request) const;
  // Sends, in the caller's words: a transport failure becomes `transport_prefix` + the
  // client's text, a status outside 200..299 `status_prefix` + the body text.
  Result<http::Response> send_checked(const http::Request& request, std::string_view transport_prefix,
                                      std::string_view status_prefix) const;

 private:
  std::string base_;
  std::string key_;
  std::shared_ptr<http::Client> http_;
};

// The object-storage base of a REST base: every "/rest/v1" removed.
std::string storage_base(std::string_view rest_base);

// A query value in form encoding (blank as "+", reserved bytes as %XX).
std::string query_value(std::string_view value);
// A path segment with every byte outside the unreserved set percent-encoded.
std::string path_segment(std::string_view value);

}  // namespace halvo::rest
