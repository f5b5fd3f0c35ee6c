/*
 * Connects the branch operations to the command shell. A handler builds the git configuration from
 * the outside context, runs an operation from the core and has its result turned into the answer
 * text; nothing is kept between calls. The registration function at the end ties each handler to
 * its command name and to the argument names the front end sends.
 */
#include "domains/admin/git/branch/register.h"

#include "domains/admin/git/branch/core/branch_operations.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::branch {
namespace {

// An error leaves at the first line and passes on as the command's error; a value goes on to be
// written as the answer. A refusal is a MessageResponse value, so it takes the second way.
template <class T>
Result<std::string> answer(BranchResult<T> r) {
  HALVO_TRY(r);
  return shell::answer(*r);
}

Result<std::string> get_branch_status(const Outside& outside) {
  return answer(read_branch_status(git::git_config(outside)));
}
Result<std::string> get_all_branches(const Outside& outside) { return answer(list_branches(git::git_config(outside))); }
// The types come from a plain call without a repository, so there is no result to unwrap.
Result<std::string> get_branch_types() { return shell::answer(default_branch_types()); }

// The system clipboard is chosen here; the operation itself works with whichever Clipboard it is
// handed.
Result<std::string> create_branch(const Outside& outside, std::string type, std::string description, bool and_switch) {
  return answer(create_typed_branch(git::git_config(outside), type, description, and_switch,
                                    clipboard::system_clipboard()));
}

Result<std::string> switch_branch(const Outside& outside, std::string target, bool stash) {
  return answer(switch_to_branch(git::git_config(outside), target, stash));
}

Result<std::string> merge_branch(const Outside& outside, std::string name) {
  return answer(merge_branch_into_main(git::git_config(outside), name));
}

Result<std::string> delete_branch(const Outside& outside, std::string name, bool force, bool remote) {
  return answer(delete_branch_everywhere(git::git_config(outside), name, force, remote));
}

Result<std::string> manual_commit(const Outside& outside, std::string message) {
  return answer(commit_all_changes(git::git_config(outside), message));
}

Result<std::string> run_commit_helper() {
  return shell::answer(json::MessageResponse::ok("Commit-Helper Platzhalter - noch nicht implementiert"));
}

}  // namespace

void register_branch_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, git::kGitRepository);
  room.async("get_branch_status", shell::handle(outside, &get_branch_status), shell::Lane::blocking);
  room.async("get_all_branches", shell::handle(outside, &get_all_branches), shell::Lane::blocking);
  room.async("get_branch_types", shell::handle(&get_branch_types), shell::Lane::blocking);
  // The names stand in the order of the handler's parameters after outside: branchType goes to
  // type, createAndSwitch to and_switch. Reordering one side means reordering the other.
  room.async("create_branch", shell::handle(outside, &create_branch, {"branchType", "description", "createAndSwitch"}), shell::Lane::blocking);
  room.async("switch_branch", shell::handle(outside, &switch_branch, {"targetBranch", "stashChanges"}), shell::Lane::blocking);
  room.async("merge_branch", shell::handle(outside, &merge_branch, {"branchName"}), shell::Lane::blocking);
  room.async("delete_branch", shell::handle(outside, &delete_branch, {"branchName", "force", "deleteRemote"}), shell::Lane::blocking);
  room.async("manual_commit", shell::handle(outside, &manual_commit, {"message"}), shell::Lane::blocking);
  room.async("run_commit_helper", shell::handle(&run_commit_helper), shell::Lane::blocking);
}

}  // namespace halvo::branch
