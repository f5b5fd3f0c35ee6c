// Request builders, header masking and the process-wide client.
#include <string>

#include <fmt/format.h>

#include "platform/http/http.h"
#include "support/sync/mutex.h"
#include "support/text/text.h"

namespace halvo::http {
namespace {

// The process-wide client and its lock; null means that none has been made or set yet.
struct DefaultClient {
  sync::Mutex mutex;
  std::shared_ptr<Client> client HALVO_GUARDED_BY(mutex);
};

DefaultClient& default_slot() {
  // Created on first use and not deleted, so code that runs while the process shuts down can still
  // lock the mutex.
  static DefaultClient* slot = new DefaultClient();
  return *slot;
}

}  // namespace

Request Request::get(std::string url) {
  Request r;
  r.url = std::move(url);
  return r;
}

Request Request::post(std::string url, std::string body, std::string content_type) {
  Request r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(body);
  // An empty content type adds no header at all.
  if (!content_type.empty()) r.headers.emplace_back("Content-Type", std::move(content_type));
  return r;
}

Request& Request::header(std::string name, std::string value) {
  // Appends without looking for the same name, so two calls with one name leave two entries.
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Request& Request::bearer(std::string_view token) { return header("Authorization", fmt::format("Bearer {}", token)); }

Request& Request::json_body(std::string json_text) {
  // Replaces the body but leaves the method as it is.
  body = std::move(json_text);
  return header("Content-Type", "application/json");
}

bool is_sensitive_header(std::string_view name) {
  std::string n = text::to_ascii_lower(name);
  // Matches parts of names, so "X-Api-Key" is caught by "key" and "X-Signature" by "sign". A
  // harmless name that contains one of the words is masked as well.
  for (std::string_view word : {"auth", "token", "secret", "key", "sign", "password", "cookie", "session", "credential"})
    if (n.find(word) != std::string::npos) return true;
  return false;
}

Headers redacted(const Headers& headers) {
  Headers out;
  out.reserve(headers.size());
  for (const auto& [name, value] : headers) out.emplace_back(name, is_sensitive_header(name) ? "***" : value);
  return out;
}

std::string Request::describe() const {
  std::string out = fmt::format("{} {}", method, url);
  for (const auto& [name, value] : redacted(headers)) out += fmt::format("\n{}: {}", name, value);
  return out;
}

std::vector<Result<Response>> Client::send_all(const std::vector<Request>& requests) {
  std::vector<Result<Response>> out;
  out.reserve(requests.size());
  // A failed request does not stop the ones after it; its error takes its place in the list.
  for (const auto& r : requests) out.push_back(send(r));
  return out;
}

std::shared_ptr<Client> default_client() {
  auto& slot = default_slot();
  sync::Lock lock(slot.mutex);
  // Made under the lock, so threads that arrive together get the same client. The returned pointer
  // shares ownership, so a caller's client outlives a replacement.
  if (!slot.client) slot.client = curl_client();
  return slot.client;
}

void set_default_client(std::shared_ptr<Client> client) {
  auto& slot = default_slot();
  sync::Lock lock(slot.mutex);
  slot.client = std::move(client);
}

// The lock is already released while the request runs, and the temporary pointer keeps the client
// alive until send() returns.
Result<Response> send(const Request& request) { return default_client()->send(request); }

std::vector<Result<Response>> send_all(const std::vector<Request>& requests) {
  return default_client()->send_all(requests);
}

}  // namespace halvo::http
