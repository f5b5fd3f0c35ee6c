/*
 * Builds the addresses and the OpenAI request of the chat services and picks text out of their
 * JSON replies. answer_text does the walking, and openai_refusal uses it to find a declined
 * request.
 */
#include "domains/admin/scripts/git/commit/ai/chat_endpoints.h"

#include <utility>

#include "support/text/quoted_start.h"

namespace halvo::commit {
namespace {

// A base address may end in slashes while the fixed paths begin with one; without the cut the
// joined address would hold a double slash.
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

// The result points into `reply`, so it must not outlive it.
const json::Value* answer_text(const json::Value& reply, std::string_view list_key, std::string_view path) {
  if (!reply.is_object()) return nullptr;
  auto list = reply.find(list_key);
  if (list == reply.end() || !list->is_array() || list->empty()) return nullptr;
  const json::Value* at = &list->front();
  // For "message.content" the first round looks up "message" and cuts it off with its dot; the
  // second finds no dot, looks up "content" and stops.
  for (;;) {
    const auto dot = path.find('.');
    if (!at->is_object()) return nullptr;
    auto member = at->find(path.substr(0, dot));
    if (member == at->end()) return nullptr;
    at = &*member;
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  return at->is_string() ? at : nullptr;
}

std::optional<std::string> openai_refusal(const json::Value& reply) {
  const json::Value* refusal = answer_text(reply, "choices", "message.refusal");
  // An empty refusal counts as none.
  if (!refusal || refusal->get_ref<const std::string&>().empty()) return std::nullopt;
  return refusal->get<std::string>();
}

std::string openai_refusal_error(std::string_view refusal) {
  return "OpenAI declined the request: " + text::quoted_start(refusal);
}

}  // namespace halvo::commit
