#pragma once
// The commit-message commands through the dispatcher, with fresh data
// folders and the chat services played by one loopback server.
#include <string>

#include <gtest/gtest.h>

#include "domains/admin/git/commit/register.h"
#include "platform/env/env.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/http_server.h"
#include "testkit/temp.h"

namespace halvo::commit::testing {

using Json = json::Value;

class MessageCommands {
 public:
  test::ScopedDataDirs dirs;
  test::HttpServer server;
  env::ScopedOverride openai{"HALVO_OPENAI_BASE_URL", server.base_url()};
  env::ScopedOverride anthropic{"HALVO_ANTHROPIC_BASE_URL", server.base_url()};
  test::CommandHarness commands{halvo::test::process_outside(), {register_commit_message_commands}};
};

// A chat-completions reply whose first choice says `content`.
inline std::string chat_reply(const std::string& content) {
  return Json{{"choices", Json::array({Json{{"message", {{"role", "assistant"}, {"content", content}}}}})}}.dump();
}

// The chat completion object as the service's API reference shows it.
inline constexpr const char* kDocumentedChatCompletion = R"({
  "id": "chatcmpl-B9MHDbslfkBeAs8l4bebGdFOJ6PeG",
  "object": "chat.completion",
  "created": 1741570283,
  "model": "gpt-4o-2024-08-06",
  "choices": [
    {
      "index": 0,
      "message": {
        "role": "assistant",
        "content": "The image shows a wooden boardwalk path running through a lush green field or meadow. The sky is bright blue with some scattered clouds, giving the scene a serene and peaceful atmosphere. Trees and shrubs are visible in the background.",
        "refusal": null,
        "annotations": []
      },
      "logprobs": null,
      "finish_reason": "stop"
    }
  ],
  "usage": {
    "prompt_tokens": 1117,
    "completion_tokens": 46,
    "total_tokens": 1163,
    "prompt_tokens_details": {
      "cached_tokens": 0,
      "audio_tokens": 0
    },
    "completion_tokens_details": {
      "reasoning_tokens": 0,
      "audio_tokens": 0,
      "accepted_prediction_tokens": 0,
      "rejected_prediction_tokens": 0
    }
  },
  "service_tier": "default",
  "system_fingerprint": "fp_fc9f1d7035"
})";

// A refusal as the service's structured-outputs guide shows it: the message
// carries `refusal` and no `content` key at all.
inline constexpr const char* kDocumentedRefusal = R"({
  "id": "chatcmpl-9nYAG9LPNonX8DAyrkwYfemr3C8HC",
  "object": "chat.completion",
  "created": 1721596428,
  "model": "gpt-4o-2024-08-06",
  "choices": [
    {
      "index": 0,
      "message": {
        "role": "assistant",
        "refusal": "I'm sorry, I cannot assist with that request."
      },
      "logprobs": null,
      "finish_reason": "stop"
    }
  ],
  "usage": {
    "prompt_tokens": 81,
    "completion_tokens": 11,
    "total_tokens": 92,
    "completion_tokens_details": {
      "reasoning_tokens": 0,
      "accepted_prediction_tokens": 0,
      "rejected_prediction_tokens": 0
    }
  },
  "system_fingerprint": "fp_3407719c7f"
})";

// The reference object as a refusal comes in it: `content` null, `refusal` the reason.
inline std::string documented_completion_refusing(const std::string& reason) {
  auto reply = Json::parse(kDocumentedChatCompletion);
  reply["choices"][0]["message"]["content"] = nullptr;
  reply["choices"][0]["message"]["refusal"] = reason;
  return reply.dump(2);
}

}  // namespace halvo::commit::testing
