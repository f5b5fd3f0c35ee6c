#include "domains/admin/scripts/git/branch/register.h"

#include "domains/admin/scripts/git/branch/core/branch_operations.h"
#include "domains/admin/scripts/git/shared/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::branch {
namespace {

using shell::Call;

template <class T>
Result<std::string> answer(BranchResult<T> r) {
  HALVO_TRY(r);
  return shell::answer(*r);
}

Result<std::string> get_branch_status(Call&) { return answer(read_branch_status()); }
Result<std::string> get_all_branches(Call&) { return answer(list_branches()); }
Result<std::string> get_branch_types(Call&) { return shell::answer(default_branch_types()); }

Result<std::string> create_branch(Call& call) {
  auto type = call.arg<std::string>("branchType");
  HALVO_TRY(type);
  auto description = call.arg<std::string>("description");
  HALVO_TRY(description);
  auto and_switch = call.arg<bool>("createAndSwitch");
  HALVO_TRY(and_switch);
  return answer(create_typed_branch(*type, *description, *and_switch, clipboard::system_clipboard()));
}

Result<std::string> switch_branch(Call& call) {
  auto target = call.arg<std::string>("targetBranch");
  HALVO_TRY(target);
  auto stash = call.arg<bool>("stashChanges");
  HALVO_TRY(stash);
  return answer(switch_to_branch(*target, *stash));
}

Result<std::string> merge_branch(Call& call) {
  auto name = call.arg<std::string>("branchName");
  HALVO_TRY(name);
  return answer(merge_branch_into_main(*name));
}

Result<std::string> delete_branch(Call& call) {
  auto name = call.arg<std::string>("branchName");
  HALVO_TRY(name);
  auto force = call.arg<bool>("force");
  HALVO_TRY(force);
  auto remote = call.arg<bool>("deleteRemote");
  HALVO_TRY(remote);
  return answer(delete_branch_everywhere(*name, *force, *remote));
}

Result<std::string> manual_commit(Call& call) {
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  return answer(commit_all_changes(*message));
}

Result<std::string> run_commit_helper(Call&) {
  return shell::answer(json::MessageResponse::ok("Commit-Helper Platzhalter - noch nicht implementiert"));
}

}  // namespace

void register_branch_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, git::kGitRepository);
  using namespace shell::params;
  room.async("get_branch_status", {}, get_branch_status, shell::Lane::blocking);
  room.async("get_all_branches", {}, get_all_branches, shell::Lane::blocking);
  room.async("get_branch_types", {}, get_branch_types, shell::Lane::blocking);
  room.async("create_branch", {arg("branchType"), arg("description"), arg("createAndSwitch")}, create_branch, shell::Lane::blocking);
  room.async("switch_branch", {arg("targetBranch"), arg("stashChanges")}, switch_branch, shell::Lane::blocking);
  room.async("merge_branch", {arg("branchName")}, merge_branch, shell::Lane::blocking);
  room.async("delete_branch", {arg("branchName"), arg("force"), arg("deleteRemote")}, delete_branch, shell::Lane::blocking);
  room.async("manual_commit", {arg("message")}, manual_commit, shell::Lane::blocking);
  room.async("run_commit_helper", {}, run_commit_helper, shell::Lane::blocking);
}

}  // namespace halvo::branch
