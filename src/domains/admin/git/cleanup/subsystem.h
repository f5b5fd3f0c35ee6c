#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::cleanup {

inline constexpr shell::Subsystem kCleanupAndBuild{18, "Git clean-up and build helpers"};

}  // namespace halvo::cleanup
