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

using shell::Call;

Result<std::string> get_git_status(Call&) { return shell::answer_envelope(get_repository_status()); }

Result<std::string> get_current_branch(Call&) { return shell::answer_envelope(get_current_branch_name(".")); }

Result<std::string> release_is_git_repository(Call&) { return shell::answer_envelope_ok(git_dir_present(".")); }

Result<std::string> get_commit_history(Call& call) {
  auto limit = call.opt<std::uint64_t>("limit");
  HALVO_TRY(limit);
  auto since = call.opt<std::string>("since");
  HALVO_TRY(since);
  return shell::answer_envelope(read_commit_log(*limit, *since));
}

// The commands below run nothing: the release screen shows these fixed values.
Result<std::string> get_ahead_behind_counts(Call&) { return shell::answer_envelope_ok(std::vector<std::uint64_t>{0, 0}); }

Result<std::string> get_last_commit(Call&) {
  return shell::answer_envelope_ok(CommitInfo{"abc123", "Initial commit", "Developer", "2024-01-01", {}});
}

Result<std::string> get_git_diff(Call&) { return shell::answer_envelope_ok(std::string("diff --git a/file.txt b/file.txt")); }

Result<std::string> extract_commit_hash(Call&) { return shell::answer_envelope_ok(std::string("abc123")); }

Result<std::string> create_commit(Call& call) {
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  auto files = call.arg<std::vector<std::string>>("files");
  HALVO_TRY(files);
  auto config = call.arg<CommitConfig>("config");
  HALVO_TRY(config);
  return shell::answer_envelope(commit_changes(*message, *files, StageWhenEmpty::everything));
}

Result<std::string> create_tag(Call& call) {
  auto name = call.arg<std::string>("tagName");
  HALVO_TRY(name);
  auto message = call.opt<std::string>("message");
  HALVO_TRY(message);
  auto hash = call.opt<std::string>("commitHash");
  HALVO_TRY(hash);
  return shell::answer_envelope(tag_commit(*name, *message, *hash));
}

Result<std::string> push_to_remote(Call& call) {
  auto branch = call.opt<std::string>("branch");
  HALVO_TRY(branch);
  auto tags = call.arg<bool>("tags");
  HALVO_TRY(tags);
  return shell::answer_envelope(push_branch(*branch, *tags));
}

}  // namespace

void bind_git_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kReleaseFlow);
  using namespace shell::params;
  room.async("get_git_status", {}, get_git_status, shell::Lane::blocking);
  room.async("get_current_branch", {}, get_current_branch, shell::Lane::blocking);
  room.async("release_is_git_repository", {}, release_is_git_repository, shell::Lane::blocking);
  room.async("get_commit_history", {opt("limit"), opt("since")}, get_commit_history, shell::Lane::blocking);
  room.async("get_ahead_behind_counts", {}, get_ahead_behind_counts, shell::Lane::blocking);
  room.async("get_last_commit", {}, get_last_commit, shell::Lane::blocking);
  room.async("get_git_diff", {}, get_git_diff, shell::Lane::blocking);
  room.async("extract_commit_hash", {}, extract_commit_hash, shell::Lane::blocking);
  room.async("create_commit", {arg("message"), arg("files"), arg("config")}, create_commit, shell::Lane::blocking);
  room.async("create_tag", {arg("tagName"), opt("message"), opt("commitHash")}, create_tag, shell::Lane::blocking);
  room.async("push_to_remote", {opt("branch"), arg("tags")}, push_to_remote, shell::Lane::blocking);
}

}  // namespace halvo::release
