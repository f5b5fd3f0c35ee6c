// libgit2 functions that only the tests call, opened like the application's
// own (core/libgit2_library.h).
#include <git2.h>

#include "domains/admin/git/branch/core/libgit2_library.h"

HALVO_FORWARD(halvo::branch::libgit2_library(), void, git_credential_free, (git_credential* cred), (cred))
HALVO_FORWARD(halvo::branch::libgit2_library(), int, git_libgit2_shutdown, (), ())
