#pragma once
// Where the chat services answer: a setting with the public address and the
// environment overrides HALVO_OPENAI_BASE_URL / HALVO_ANTHROPIC_BASE_URL.
#include <string>
#include <string_view>

#include "platform/http/http.h"

namespace halvo::commit {

std::string openai_chat_url();       // .../v1/chat/completions
std::string anthropic_messages_url();  // .../v1/messages

// A JSON body POSTed to the OpenAI chat endpoint with the key as bearer token and
// the service's time limit (HALVO_OPENAI_TIMEOUT_MS).
http::Request openai_chat_request(std::string_view api_key, std::string body);

}  // namespace halvo::commit
