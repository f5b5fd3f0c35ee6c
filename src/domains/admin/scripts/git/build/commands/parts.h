#pragma once
// The parts of the build screen's commands, one per file, which
// register_build_commands binds in turn.
#include "platform/shell/dispatcher.h"

namespace halvo::build {

void bind_build_config_commands(shell::Dispatcher& dispatcher);
void bind_build_file_commands(shell::Dispatcher& dispatcher);
void bind_signing_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::build
