#pragma once
// Binds the dependency-update commands: the package managers, the
// dependencies and their outdated versions, updates, installs, removals
// and audits.
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"

namespace halvo::dependencies_update {

void register_dependency_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::dependencies_update
