#pragma once
// The subsystems this room's commands belong to, as the command listing names them.
#include "platform/shell/registry.h"

namespace halvo::lumen_day {

inline constexpr shell::Subsystem kRoutineSessions{13, "Morning and evening routine sessions"};
inline constexpr shell::Subsystem kJournalAndMedia{14, "Journal, affirmations and media"};

}  // namespace halvo::lumen_day
