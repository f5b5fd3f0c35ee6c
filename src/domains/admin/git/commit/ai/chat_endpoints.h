#pragma once
// The chat services the commit-message commands ask: where they answer (the
// room's settings HALVO_OPENAI_BASE_URL / HALVO_ANTHROPIC_BASE_URL, else the
// public address), the requests, and the one reader of their answers.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::commit {

enum class ChatService { openai, anthropic };

std::string openai_chat_url(const Outside& outside);         // .../v1/chat/completions
std::string anthropic_messages_url(const Outside& outside);  // .../v1/messages

// A JSON body POSTed to the OpenAI chat endpoint with the key as bearer token and
// the service's time limit (the setting HALVO_OPENAI_TIMEOUT_MS).
http::Request openai_chat_request(const Outside& outside, std::string_view api_key, std::string body);
// A JSON body POSTed to the Anthropic messages endpoint with the key, the API
// version and the service's time limit (the setting HALVO_ANTHROPIC_TIMEOUT_MS).
http::Request anthropic_messages_request(const Outside& outside, std::string_view api_key, std::string body);

// What a chat endpoint answered, read alike for every command that asks one.
//
// A status outside 2xx is the service's refusal. Both services send an error
// envelope then, `{"error":{"message":…,…}}` (Anthropic's has `"type":"error"`
// beside it); the refusal is named by the status, the `Retry-After` header
// where given, and the envelope's message, or the start of the body when it
// has none:
//   "Anthropic answered 429 Too Many Requests (Retry-After: 30): <message>"
//   "Anthropic answered 529: Overloaded"   (a status without a reason phrase)
// A 2xx body is JSON. The model's text is the first choice's `message.content`
// (OpenAI) or the first content block's `text` (Anthropic). A model that
// declines sends no content and its reason in `message.refusal` (OpenAI), or
// `stop_reason` "refusal", maybe after some text, and an explanation in
// `stop_details` where it gives one (Anthropic):
//   "OpenAI declined the request: <reason>"
//   "Anthropic declined the request: <explanation>"   (": …" only with one)
// The answer stopped at the request's `max_tokens` when the first choice's
// `finish_reason` is "length" (OpenAI) or `stop_reason` is "max_tokens"
// (Anthropic); its text is then incomplete (cut_answer_error names that).
// Quoted service texts are cut by text::quoted_start.
//
// The reply is the model's text or the error the user is told, of a kind:
//   a refusal: the status's (http::status_error_kind: 401 PermissionDenied,
//     429 and 5xx Unavailable ...)
//   a model that declined: PermissionDenied
//   a 2xx body that is not JSON (the JSON reader's text), or one without the
//     text where the service puts it ("Invalid response format"): InvalidData
// Beside it whether the answer stopped at `max_tokens`, which a caller words
// its own error from where the text is missing or does not read.
struct ChatReply {
  Result<std::string> text;
  bool cut = false;
};

ChatReply read_chat_reply(const http::Response& response, ChatService service);

// "OpenAI's answer was cut at max_tokens (100)"
std::string cut_answer_error(ChatService service, std::uint64_t max_tokens);

}  // namespace halvo::commit
