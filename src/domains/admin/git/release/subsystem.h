#pragma once
// The subsystems this room's commands belong to, as the command listing names them.
#include "platform/shell/registry.h"

namespace halvo::release {

inline constexpr shell::Subsystem kReleaseFlow{21, "Release flow, versions and changelog"};
inline constexpr shell::Subsystem kReleaseChecks{23, "Release checks"};

}  // namespace halvo::release
