#pragma once
// The chat settings of the chat-model commit message: model, reply limit,
// temperature and the on switch in the store file "chatgpt-config.json"; the
// API key in the user's credential store (a clear key left in the settings
// file by earlier versions is still read, and moved out by the next save).
#include <cstdint>
#include <string>
#include <string_view>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::commit {

inline constexpr std::string_view kChatSettingsFile = "chatgpt-config.json";
inline constexpr std::string_view kChatKeyCredential = "chatgpt_api_key";

struct ChatGPTConfig {
  std::string api_key;
  std::string model = "gpt-3.5-turbo";
  std::uint32_t max_tokens = 150;
  float temperature = 0.3f;
  bool enabled = false;

  bool operator==(const ChatGPTConfig&) const = default;
};

// A missing or damaged settings file, a wrong-typed value or an unreadable
// credential store gives the defaults of what is missing; fails only when the
// data folder cannot be found.
Result<ChatGPTConfig> read_chatgpt_config();
// Key into the credential store (an empty key removes it), the other four
// into the settings file. A temperature with no 32-bit form is refused.
Status save_chatgpt_config(const ChatGPTConfig& config);

}  // namespace halvo::commit

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::commit, ChatGPTConfig,
                                  HALVO_FIELDS(api_key, model, max_tokens, temperature, enabled));
