#pragma once
// The scope commands of the commit composer: detection and its Markdown report, the
// repository's scope rule set (load, save, default), and the validation and override of a
// commit's scope. Each call loads the rule set anew and builds its own detector.
#include "platform/shell/dispatcher.h"

namespace halvo::commit {

void register_scope_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::commit
