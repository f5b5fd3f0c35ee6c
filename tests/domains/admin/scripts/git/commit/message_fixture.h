#pragma once
// The commit-message commands through the dispatcher, with fresh data
// folders and the chat services played by one loopback server.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domains/admin/scripts/git/commit/commands/commit_message_commands.h"
#include "platform/env/env.h"
#include "platform/shell/dispatcher.h"
#include "support/http_server.h"
#include "support/temp.h"

namespace halvo::commit::testing {

using nlohmann::json;

class MessageCommands {
 public:
  MessageCommands() : dispatcher(app) { register_commit_message_commands(dispatcher); }

  Result<std::string> invoke(std::string_view name, json args = json::object()) {
    return dispatcher.invoke(name, shell::Payload::json(std::move(args)));
  }
  std::string ok(std::string_view name, json args = json::object()) {
    auto r = invoke(name, std::move(args));
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    return r ? *r : "";
  }
  json answer(std::string_view name, json args = json::object()) {
    auto text = ok(name, std::move(args));
    return text.empty() ? json() : json::parse(text);
  }
  std::string error(std::string_view name, json args = json::object()) {
    auto r = invoke(name, std::move(args));
    EXPECT_FALSE(r) << name << " answered " << (r ? *r : "");
    return r ? "" : r.error();
  }

  test::ScopedDataDirs dirs;
  test::HttpServer server;
  env::ScopedOverride openai{"HALVO_OPENAI_BASE_URL", server.base_url()};
  env::ScopedOverride anthropic{"HALVO_ANTHROPIC_BASE_URL", server.base_url()};
  shell::App app;
  shell::Dispatcher dispatcher;
};

// A chat-completions reply whose first choice says `content`.
inline std::string chat_reply(const std::string& content) {
  return json{{"choices", json::array({json{{"message", {{"role", "assistant"}, {"content", content}}}}})}}.dump();
}

}  // namespace halvo::commit::testing
