#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::modularity {

inline constexpr shell::Subsystem kModularity{29, "Modularity analysis"};

}  // namespace halvo::modularity
