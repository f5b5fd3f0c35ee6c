#pragma once
// The commit-message assistance commands: the chat settings and the
// chat-model message, the AI commit analysis and the commit made with it,
// the bullet-point and conventional-commit helpers, the rule-based message
// and the commit options.
#include "platform/shell/dispatcher.h"

namespace halvo::commit {

void register_commit_message_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::commit
