/*
 * Exposes the git branch operations as shell commands. Each handler is a thin layer that passes
 * its typed arguments to an operation and turns the outcome into the command's answer, with the
 * shared answer template carrying failures through. Registration puts them all in the git
 * repository room on the blocking lane and ties the frontend's argument names to the C++
 * parameters.
 */
#include "domains/admin/scripts/git/branch/register.h"

#include "domains/admin/scripts/git/branch/core/branch_operations.h"
#include "domains/admin/scripts/git/shared/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::branch {
namespace {

// Joins the two result types: an operation's failure leaves through HALVO_TRY as the failure of
// the command itself, and only a success is dereferenced and given to shell::answer. There is no
// envelope around a failure here.
template <class T>
Result<std::string> answer(BranchResult<T> r) {
  HALVO_TRY(r);
  return shell::answer(*r);
}

Result<std::string> get_branch_status() { return answer(read_branch_status()); }
Result<std::string> get_all_branches() { return answer(list_branches()); }
// Calls shell::answer directly, because the default types come as a plain value and not as a
// BranchResult.
Result<std::string> get_branch_types() { return shell::answer(default_branch_types()); }

// Supplies the system clipboard here, at the edge, so that create_typed_branch receives it as a
// parameter and does not fetch it itself.
Result<std::string> create_branch(std::string type, std::string description, bool and_switch) {
  return answer(create_typed_branch(type, description, and_switch, clipboard::system_clipboard()));
}

Result<std::string> switch_branch(std::string target, bool stash) {
  return answer(switch_to_branch(target, stash));
}

// The target is fixed: the named branch is merged into main, and the caller cannot choose another.
Result<std::string> merge_branch(std::string name) {
  return answer(merge_branch_into_main(name));
}

// The two flags are independent: force concerns how the deletion is done, and remote whether it
// reaches beyond the local branch. Both are passed on unchanged.
Result<std::string> delete_branch(std::string name, bool force, bool remote) {
  return answer(delete_branch_everywhere(name, force, remote));
}

Result<std::string> manual_commit(std::string message) {
  return answer(commit_all_changes(message));
}

Result<std::string> run_commit_helper() {
  return shell::answer(json::MessageResponse::ok("Commit-Helper Platzhalter - noch nicht implementiert"));
}

}  // namespace

// The strings given to shell::handle are matched to the handler's parameters by position, since
// C++ parameter names are not available to it. Reordering a handler's parameters without its list
// would bind the wrong values, and two of the same type, such as force and remote, would be
// swapped without a compile error.
void register_branch_commands(shell::Dispatcher& dispatcher, [[maybe_unused]] const Outside& outside) {
  shell::Room room(dispatcher, git::kGitRepository);
  room.async("get_branch_status", shell::handle(&get_branch_status), shell::Lane::blocking);
  room.async("get_all_branches", shell::handle(&get_all_branches), shell::Lane::blocking);
  room.async("get_branch_types", shell::handle(&get_branch_types), shell::Lane::blocking);
  // The frontend's names differ from the C++ ones: branchType fills type and createAndSwitch fills
  // and_switch.
  room.async("create_branch", shell::handle(&create_branch, {"branchType", "description", "createAndSwitch"}), shell::Lane::blocking);
  room.async("switch_branch", shell::handle(&switch_branch, {"targetBranch", "stashChanges"}), shell::Lane::blocking);
  room.async("merge_branch", shell::handle(&merge_branch, {"branchName"}), shell::Lane::blocking);
  // In order: branchName to name, force to force, deleteRemote to remote.
  room.async("delete_branch", shell::handle(&delete_branch, {"branchName", "force", "deleteRemote"}), shell::Lane::blocking);
  room.async("manual_commit", shell::handle(&manual_commit, {"message"}), shell::Lane::blocking);
  room.async("run_commit_helper", shell::handle(&run_commit_helper), shell::Lane::blocking);
}

}  // namespace halvo::branch
