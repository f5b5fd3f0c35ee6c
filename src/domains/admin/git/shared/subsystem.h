#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::git {

inline constexpr shell::Subsystem kGitRepository{17, "Git repository, branches and tags"};

}  // namespace halvo::git
