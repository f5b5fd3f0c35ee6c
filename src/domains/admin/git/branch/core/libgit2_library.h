#pragma once
// libgit2, opened at its first use; its functions are defined in
// libgit2_library.cpp. A caller that needs one more function defines it
// beside its use with HALVO_FORWARD(libgit2_library(), ...).
#include "support/lazy_library.h"

namespace halvo::branch {

lazy_library::LazyLibrary& libgit2_library();

}  // namespace halvo::branch
