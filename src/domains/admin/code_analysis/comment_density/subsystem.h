#pragma once
// The subsystem this room's commands belong to, as the command listing names it.
#include "platform/shell/registry.h"

namespace halvo::comment_density {

inline constexpr shell::Subsystem kCommentDensityAndScalability{28, "Comment density and code scalability"};

}  // namespace halvo::comment_density
