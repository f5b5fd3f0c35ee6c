#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::gaps {

inline constexpr shell::Subsystem kTrackingGaps{7, "Tracking gaps and aggregation"};

}  // namespace halvo::gaps
