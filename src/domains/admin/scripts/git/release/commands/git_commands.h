#pragma once
// The git commands of the release screen (status, branch, history, commit,
// tag, push), the changed-file commands, and the release run and smart
// commit.
#include "platform/shell/dispatcher.h"

namespace halvo::release {

void bind_git_commands(shell::Dispatcher& dispatcher);
void bind_changed_file_commands(shell::Dispatcher& dispatcher);
void bind_release_run_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::release
