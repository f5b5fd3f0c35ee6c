#pragma once
// The local repository layer of the branch tools: every repository access of
// the branch operations, each a short run of git itself through the project's
// git runner (its pinned output settings and time limits). git finds the
// repository from the current directory by its own rule (GIT_DIR and
// GIT_WORK_TREE, safe.directory, linked working trees), and does the work as
// the user's git would: sparse checkout, hooks, signing and SHA-256
// repositories included. Each operation answers a value or an error of
// branch_error: "IO-Fehler: ..." (NotFound, branch_error::no_repository) when git finds no
// repository, otherwise "Git-Befehl fehlgeschlagen: ..." with git's own text.
// Each operation runs git with `repo`, the room's runner and settings, in
// the current folder: git finds the repository by its own rule, and the
// user's hooks, signing and sparse checkout stay in force.
// The remote is always "origin", the integration branch "main". A fetch or
// push has the time limit of every git network call
// (git_network_time_limit, HALVO_GIT_NETWORK_TIMEOUT_SECS).
#include <expected>
#include <optional>
#include <string>

#include "domains/admin/git/branch/models/branch_records.h"

namespace halvo::git {
struct SharedGitConfig;
}

namespace halvo::branch {

template <class T>
using BranchResult = Result<T>;

BranchResult<BranchStatus> read_branch_status(const git::SharedGitConfig& repo);

// A local branch NAME at HEAD's commit; HEAD is not moved.
BranchResult<void> create_branch_at_head(const git::SharedGitConfig& repo, const std::string& name);

// Checks the local branch out without overwriting anything: when files of the
// working tree would be overwritten, nothing changes and the error names them.
// A branch checked out in another working tree of the repository is refused
// ("Branch 'x' ist bereits im Worktree /path ausgecheckt") and nothing changes.
BranchResult<void> checkout_branch(const git::SharedGitConfig& repo, const std::string& name);
// That refusal on its own, for callers that change something before the checkout.
BranchResult<void> ensure_not_checked_out_elsewhere(const git::SharedGitConfig& repo, const std::string& name);

// True when the branch's commit is reachable from HEAD or from the branch's
// upstream, and when there is no local branch of that name (nothing of it
// can be lost).
BranchResult<bool> branch_is_merged(const git::SharedGitConfig& repo, const std::string& name);
BranchResult<void> delete_local_branch(const git::SharedGitConfig& repo, const std::string& name);
BranchResult<void> delete_remote_branch(const git::SharedGitConfig& repo, const std::string& name);
BranchResult<void> stash_changes(const git::SharedGitConfig& repo);
// A local branch NAME at origin's branch of that name (as known locally),
// checked out; where origin has none, git switch's refusal of the name
// ("fatal: invalid reference: NAME").
BranchResult<void> create_tracking_branch(const git::SharedGitConfig& repo, const std::string& name);

// What a merge did.
enum class MergeOutcome { UpToDate, FastForward, MergeCommit };

// Fetches origin's "main" and merges it into the checked-out branch.
BranchResult<MergeOutcome> update_main_from_origin(const git::SharedGitConfig& repo);
// Merges the local branch NAME (refs/heads/NAME, never a tag of that name)
// into the checked-out branch: a fast-forward where possible, otherwise a
// merge commit with two parents (git's merge, with its message for a branch,
// hooks and signing). On a conflict the merge is aborted, so index
// and working tree are HEAD's again, and the error (MergeConflict) names the
// paths in conflict.
BranchResult<MergeOutcome> merge_into_current(const git::SharedGitConfig& repo, const std::string& name);

// Stages every change of the working tree: new, modified and deleted files
// (ignored files, and paths outside a sparse checkout, left out).
BranchResult<void> stage_all_changes(const git::SharedGitConfig& repo);

// Commits with git's hooks and signing; the message is taken as it is.
// (git ends it with a line break.)
BranchResult<void> commit_index(const git::SharedGitConfig& repo, const std::string& message);

// One line "abcdef1 summary" per commit that local main has and origin's main lacks.
BranchResult<std::string> list_unmerged_main_commits(const git::SharedGitConfig& repo);

}  // namespace halvo::branch
