/*
 * Asks git for its folder; a failed start and an unsuccessful run both give false.
 */
#include "domains/admin/scripts/git/cleanup/interface/git.h"

namespace halvo::git::cleanup {

bool check_git_dir(const SharedGitConfig& git) {
  auto outcome = run_git_outcome(git, {"rev-parse", "--git-dir"});
  return outcome && outcome->success();
}

}  // namespace halvo::git::cleanup
