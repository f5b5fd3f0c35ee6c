#pragma once
// Where the chat services answer: a setting with the public address and the
// environment overrides HALVO_OPENAI_BASE_URL / HALVO_ANTHROPIC_BASE_URL.
#include <string>

namespace halvo::commit {

std::string openai_chat_url();       // .../v1/chat/completions
std::string anthropic_messages_url();  // .../v1/messages

}  // namespace halvo::commit
