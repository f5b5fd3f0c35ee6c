/*
 * Answers git requests, some by doing git work and some with constants. Status, branch, history,
 * commit, tag and push hand their arguments to the git services, and answer_envelope wraps the
 * Result that comes back. Plain values that carry no error go through answer_envelope_ok instead.
 */
#include "domains/admin/git/release/commands/git_commands.h"

#include "domains/admin/git/release/models/commit_config.h"
#include "domains/admin/git/release/services/git_actions.h"
#include "domains/admin/git/release/services/git_service.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::release {

Result<std::string> get_git_status(const Outside& outside) {
  return shell::answer_envelope(get_repository_status(outside));
}

// The "." is the current directory of the process. GIT_REPOSITORY_PATH, which get_changed_files
// consults, is not looked up here.
Result<std::string> get_current_branch(const Outside& outside) {
  return shell::answer_envelope(get_current_branch_name(outside, "."));
}

// A folder without a repository is reported as a value inside a successful answer, not as an
// error.
Result<std::string> release_is_git_repository(const Outside& outside) {
  return shell::answer_envelope_ok(git_dir_present(outside, "."));
}

Result<std::string> get_commit_history(const Outside& outside, std::optional<std::uint64_t> limit,
                                       std::optional<std::string> since) {
  return shell::answer_envelope(read_commit_log(outside, limit, since));
}

// The commands below run nothing: the release screen shows these fixed values.
Result<std::string> get_ahead_behind_counts() { return shell::answer_envelope_ok(std::vector<std::uint64_t>{0, 0}); }

// The braces fill CommitInfo by position: hash, message, author, date, then an empty
// files_changed. Reordering the string fields of that record would still compile but mix up the
// values.
Result<std::string> get_last_commit() {
  return shell::answer_envelope_ok(CommitInfo{"abc123", "Initial commit", "Developer", "2024-01-01", {}});
}

Result<std::string> get_git_diff() { return shell::answer_envelope_ok(std::string("diff --git a/file.txt b/file.txt")); }

Result<std::string> extract_commit_hash() { return shell::answer_envelope_ok(std::string("abc123")); }

Result<std::string> create_commit(const Outside& outside, std::string message, std::vector<std::string> files,
                                  CommitConfig /*config*/) {
  // The config is not used, so its auto_stage flag has no effect here; the StageWhenEmpty argument
  // is fixed for every call.
  return shell::answer_envelope(commit_changes(outside, message, files, StageWhenEmpty::everything));
}

Result<std::string> create_tag(const Outside& outside, std::string name, std::optional<std::string> message,
                               std::optional<std::string> hash) {
  return shell::answer_envelope(tag_commit(outside, name, message, hash));
}

Result<std::string> push_to_remote(const Outside& outside, std::optional<std::string> branch, bool tags) {
  return shell::answer_envelope(push_branch(outside, branch, tags));
}

}  // namespace halvo::release
