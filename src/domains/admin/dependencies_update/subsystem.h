#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::dependencies_update {

inline constexpr shell::Subsystem kDependencyUpdates{24, "Dependency updates"};

}  // namespace halvo::dependencies_update
