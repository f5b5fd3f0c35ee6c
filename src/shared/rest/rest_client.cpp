#include "shared/rest/rest_client.h"

#include <stdexcept>

#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::rest {

std::string supabase_error_text(const http::Response& response) {
  return "Supabase error " + http::status_text(response.status) + ": " + text::quoted_start(response.text());
}

RestClient::RestClient(std::string base, std::string key, std::shared_ptr<http::Client> http)
    : base_(std::move(base)), key_(std::move(key)), http_(std::move(http)) {
  if (!http_) throw std::invalid_argument("RestClient: no HTTP client");
}

http::Request RestClient::request(std::string method, std::string_view path) const {
  http::Request r;
  r.method = std::move(method);
  r.url = base_ + std::string(path);
  r.header("apikey", key_);
  r.header("Authorization", "Bearer " + key_);
  return r;
}

http::Request RestClient::post(std::string_view path, std::string json_body) const {
  auto r = request("POST", path);
  r.json_body(std::move(json_body));
  return r;
}

http::Request RestClient::patch(std::string_view path, std::string json_body) const {
  auto r = request("PATCH", path);
  r.json_body(std::move(json_body));
  return r;
}

Result<http::Response> RestClient::send(const http::Request& request) const { return http_->send(request); }

Result<http::Response> RestClient::send_checked(const http::Request& request) const {
  auto r = http_->send(request);
  if (!r) return r;
  if (!r->success()) return fail(supabase_error_text(*r));
  return r;
}

Result<http::Response> RestClient::send_checked(const http::Request& request, std::string_view transport_prefix,
                                                std::string_view status_prefix) const {
  auto r = http_->send(request);
  if (!r) return fail(r.error().context(std::string(transport_prefix)));
  if (!r->success()) return fail(std::string(status_prefix) + text::quoted_start(r->text()));
  return r;
}

std::string storage_base(std::string_view rest_base) {
  std::string out;
  static constexpr std::string_view kRest = "/rest/v1";
  std::size_t i = 0;
  while (i < rest_base.size()) {
    if (rest_base.substr(i, kRest.size()) == kRest) {
      i += kRest.size();
    } else {
      out += rest_base[i++];
    }
  }
  return out;
}

std::string query_value(std::string_view value) { return text::form_encode(value); }

std::string path_segment(std::string_view value) { return text::percent_encode(value); }

}  // namespace halvo::rest
