#include "domains/admin/scripts/git/commit/ai/chat_endpoints.h"

#include <utility>

namespace halvo::commit {
namespace {

std::string without_trailing_slash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

}  // namespace

std::string openai_chat_url() { return without_trailing_slash(http::base_url("openai", "https://api.openai.com")) + "/v1/chat/completions"; }

http::Request openai_chat_request(std::string_view api_key, std::string body) {
  http::Request r;
  r.method = "POST";
  r.url = openai_chat_url();
  r.timeout = http::timeout_setting("openai");
  r.header("Authorization", "Bearer " + std::string(api_key)).header("Content-Type", "application/json");
  r.body = std::move(body);
  return r;
}

std::string anthropic_messages_url() {
  return without_trailing_slash(http::base_url("anthropic", "https://api.anthropic.com")) + "/v1/messages";
}

}  // namespace halvo::commit
