/*
 * Decides whether the repository in the current directory is in a state to release from. The
 * presence of a repository is settled first; after that the findings are independent, so one run
 * can report a dirty tree and a wrong branch together. Being behind the remote is filed as a
 * warning, while the other findings fail the check.
 */
#include "domains/admin/git/release/checks/checks.h"
#include "domains/admin/git/release/services/git_service.h"
#include "support/result.h"
#include "platform/outside/outside.h"

namespace halvo::release {

Result<ValidationResult> run_git_status_check(const Outside& outside) {
  auto result = passing_result("Git Status");
  // A missing repository is a finding, not an error: the caller gets a failed result, and no
  // status is read.
  if (!git_dir_present(outside, ".")) {
    result.passed = false;
    add_issue(result, {"not_git_repo", IssueSeverity::Critical, "Not a git repository",
                       "Current directory is not a git repository", std::nullopt, std::nullopt,
                       "Initialize git repository with 'git init'"});
    return result;
  }
  HALVO_ASSIGN_OR_RETURN(auto status, get_repository_status(outside));

  if (!status.is_clean) {
    result.passed = false;
    add_issue(result, {"uncommitted_changes", IssueSeverity::Error, "Uncommitted changes detected",
                       "Found " + std::to_string(status.uncommitted_changes.size()) + " uncommitted changes and " +
                           std::to_string(status.untracked_files.size()) + " untracked files",
                       std::nullopt, std::nullopt, "Commit or stash all changes before release"});
  }
  // `passed` is not touched: a clean main branch 3 commits behind still passes, with one warning.
  if (status.behind_count > 0)
    add_issue(result, {"behind_remote", IssueSeverity::Warning, "Branch is behind remote",
                       "Current branch is " + std::to_string(status.behind_count) + " commits behind remote",
                       std::nullopt, std::nullopt, "Pull latest changes from remote"});
  // Exact comparison: "Main" or "release/1.0" fails here.
  if (status.current_branch != "main" && status.current_branch != "master") {
    result.passed = false;
    add_issue(result, {"not_main_branch", IssueSeverity::Error, "Not on main branch",
                       "Current branch is '" + status.current_branch +
                           "', releases are only allowed from main/master branch",
                       std::nullopt, std::nullopt, "Switch to main branch for release: 'git checkout main'"});
  }
  return result;
}

}  // namespace halvo::release
