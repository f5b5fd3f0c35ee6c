#pragma once
// The subsystems this room's commands belong to, as the command listing names them.
#include "platform/shell/registry.h"

namespace halvo::commit {

inline constexpr shell::Subsystem kCommitComposer{19, "Commit composer"};
inline constexpr shell::Subsystem kCommitMessages{20, "Commit message assistance"};

}  // namespace halvo::commit
