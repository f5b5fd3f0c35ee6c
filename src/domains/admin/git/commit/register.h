#pragma once
// Binds the commands of the commit composer; their rows are in commands.cpp.
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"

namespace halvo::commit {

// The commit type commands: listing the catalogue, its category words and the
// types of one category; adding, replacing, deleting, switching and resetting
// types, answered in the message envelope.
void register_commit_type_commands(shell::Dispatcher& dispatcher);

// The scope commands: detection and its Markdown report, the repository's scope rule
// set (load, save, default), and the validation and override of a commit's scope.
// Each call loads the rule set anew and builds its own detector; an override
// is dated by the Outside's clock.
void register_scope_commands(shell::Dispatcher& dispatcher, const Outside& outside);

// The commit-message assistance commands: the chat settings and the
// chat-model message, the AI commit analysis and the commit made with it,
// the bullet-point and conventional-commit helpers, the rule-based message
// and the commit options.
void register_commit_message_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::commit
