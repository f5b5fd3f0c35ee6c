#include "domains/admin/scripts/git/commit/ai/chat_endpoints.h"

#include "platform/http/http.h"

namespace halvo::commit {
namespace {

std::string without_trailing_slash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

}  // namespace

std::string openai_chat_url() { return without_trailing_slash(http::base_url("openai", "https://api.openai.com")) + "/v1/chat/completions"; }

std::string anthropic_messages_url() {
  return without_trailing_slash(http::base_url("anthropic", "https://api.anthropic.com")) + "/v1/messages";
}

}  // namespace halvo::commit
