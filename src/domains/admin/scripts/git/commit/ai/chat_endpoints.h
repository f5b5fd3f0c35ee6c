#pragma once
// Where the chat services answer: a setting with the public address and the
// environment overrides HALVO_OPENAI_BASE_URL / HALVO_ANTHROPIC_BASE_URL.
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http.h"
#include "support/json/json.h"

namespace halvo::commit {

std::string openai_chat_url();       // .../v1/chat/completions
std::string anthropic_messages_url();  // .../v1/messages

// A JSON body POSTed to the OpenAI chat endpoint with the key as bearer token and
// the service's time limit (HALVO_OPENAI_TIMEOUT_MS).
http::Request openai_chat_request(std::string_view api_key, std::string body);

// The text at `path` (member names joined by dots, "message.content") in the
// first element of the list `reply[list_key]`; none when any step is missing
// or of another type, or the last is no text.
const json::Value* answer_text(const json::Value& reply, std::string_view list_key, std::string_view path);

// A model that declines to answer sends its reason as the first choice's
// `message.refusal` and no `content` (null or left out). The reason, when the
// reply carries one as a non-empty text.
std::optional<std::string> openai_refusal(const json::Value& reply);
// The error text of a declined request: the model's reason, by its start.
std::string openai_refusal_error(std::string_view refusal);

}  // namespace halvo::commit
