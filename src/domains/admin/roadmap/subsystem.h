#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::roadmap {

inline constexpr shell::Subsystem kRoadmap{16, "Roadmap"};

}  // namespace halvo::roadmap
