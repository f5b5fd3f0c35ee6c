/*
 * Connects the release screen's git calls to the release services. Status, branch, history,
 * commit, tag and push are passed on and their result or failure is put in the envelope, while a
 * middle group answers with constants. The handlers are plain functions with typed parameters;
 * shell::handle matches them to the call's argument names when they are bound at the end.
 */
#include "domains/admin/scripts/git/release/commands/git_commands.h"

#include "domains/admin/scripts/git/release/models/commit_config.h"
#include "domains/admin/scripts/git/release/services/git_actions.h"
#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/release/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::release {

namespace {

Result<std::string> get_git_status() { return shell::answer_envelope(get_repository_status()); }

// The dot makes the process's current folder the repository that is asked.
Result<std::string> get_current_branch() { return shell::answer_envelope(get_current_branch_name(".")); }

// The probe gives a plain yes or no, so "not a repository" is a successful answer with false, not
// an error.
Result<std::string> release_is_git_repository() { return shell::answer_envelope_ok(git_dir_present(".")); }

// Both bounds are optional and go to the log reader unchanged, so the meaning of an absent limit
// or start is settled there.
Result<std::string> get_commit_history(std::optional<std::uint64_t> limit, std::optional<std::string> since) {
  return shell::answer_envelope(read_commit_log(limit, since));
}

// The commands below run nothing: the release screen shows these fixed values.
Result<std::string> get_ahead_behind_counts() { return shell::answer_envelope_ok(std::vector<std::uint64_t>{0, 0}); }

// The fields are filled by position, so this must follow the declaration order of CommitInfo.
Result<std::string> get_last_commit() {
  return shell::answer_envelope_ok(CommitInfo{"abc123", "Initial commit", "Developer", "2024-01-01", {}});
}

Result<std::string> get_git_diff() { return shell::answer_envelope_ok(std::string("diff --git a/file.txt b/file.txt")); }

Result<std::string> extract_commit_hash() { return shell::answer_envelope_ok(std::string("abc123")); }

// From here on the handlers change the repository. An empty file list does not mean an empty
// commit: the last argument tells the service to stage everything in that case. The config must
// decode but has no influence on the commit.
Result<std::string> create_commit(std::string message, std::vector<std::string> files, CommitConfig /*config*/) {
  return shell::answer_envelope(commit_changes(message, files, StageWhenEmpty::everything));
}

Result<std::string> create_tag(std::string name, std::optional<std::string> message, std::optional<std::string> hash) {
  return shell::answer_envelope(tag_commit(name, message, hash));
}

// The branch may be left out, but the tags flag is a plain bool and has to be given.
Result<std::string> push_to_remote(std::optional<std::string> branch, bool tags) {
  return shell::answer_envelope(push_branch(branch, tags));
}

}  // namespace

void bind_git_commands(shell::Dispatcher& dispatcher) {
  // One room serves the whole group, so these commands share the release flow with the version and
  // changelog commands.
  shell::Room room(dispatcher, kReleaseFlow);
  room.async("get_git_status", shell::handle(&get_git_status), shell::Lane::blocking);
  room.async("get_current_branch", shell::handle(&get_current_branch), shell::Lane::blocking);
  room.async("release_is_git_repository", shell::handle(&release_is_git_repository), shell::Lane::blocking);
  // The listed names are matched to the parameters by position, so their order must follow the
  // function's signature.
  room.async("get_commit_history", shell::handle(&get_commit_history, {"limit", "since"}), shell::Lane::blocking);
  room.async("get_ahead_behind_counts", shell::handle(&get_ahead_behind_counts), shell::Lane::blocking);
  room.async("get_last_commit", shell::handle(&get_last_commit), shell::Lane::blocking);
  room.async("get_git_diff", shell::handle(&get_git_diff), shell::Lane::blocking);
  room.async("extract_commit_hash", shell::handle(&extract_commit_hash), shell::Lane::blocking);
  room.async("create_commit", shell::handle(&create_commit, {"message", "files", "config"}), shell::Lane::blocking);
  // The caller's names differ from the parameter names here: "tagName" fills name and "commitHash"
  // fills hash, purely by position.
  room.async("create_tag", shell::handle(&create_tag, {"tagName", "message", "commitHash"}), shell::Lane::blocking);
  room.async("push_to_remote", shell::handle(&push_to_remote, {"branch", "tags"}), shell::Lane::blocking);
}

}  // namespace halvo::release
