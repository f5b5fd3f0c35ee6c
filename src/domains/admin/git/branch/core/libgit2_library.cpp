// libgit2, opened at its first use (support/lazy_library.h): the functions
// the SSH-agent credential callback calls, defined here under libgit2's own
// names.
#include <git2.h>

#include "domains/admin/git/branch/core/libgit2_library.h"
#include "library_sonames.h"

namespace halvo::branch {

lazy_library::LazyLibrary& libgit2_library() {
  static constinit lazy_library::LazyLibrary library{HALVO_SONAME_GIT2};
  return library;
}

}  // namespace halvo::branch

namespace {
using halvo::branch::libgit2_library;
}  // namespace

HALVO_FORWARD(libgit2_library(), int, git_credential_ssh_key_from_agent,
              (git_credential** out, const char* username),
              (out, username))
HALVO_FORWARD(libgit2_library(), int, git_error_set_str, (int error_class, const char* string), (error_class, string))
HALVO_FORWARD(libgit2_library(), int, git_libgit2_init, (), ())
