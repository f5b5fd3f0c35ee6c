#pragma once
// The commands of the build screen: the post-build run, the updater
// manifest, the build configuration and platform, single files and folders,
// and the signing values of the build store.
#include "platform/shell/dispatcher.h"

namespace halvo::build {

void register_build_commands(shell::Dispatcher& dispatcher);

// The parts, one per file.
void bind_build_config_commands(shell::Dispatcher& dispatcher);
void bind_build_file_commands(shell::Dispatcher& dispatcher);
void bind_signing_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::build
