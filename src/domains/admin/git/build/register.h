#pragma once
// The commands of the build screen: the post-build run, the updater
// manifest, the build configuration and platform, single files and folders,
// and the signing values of the build store.
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"

namespace halvo::build {

void register_build_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::build
