/*
 * Turns the git queries of this folder into JSON answers and binds them to the names the shell
 * calls. A git command takes its settings from git_config(outside), calls one query, and writes
 * the value as JSON text or hands the failure on; a few turn a failure into an ordinary answer
 * instead. Nothing is kept between calls. register_git_commands ties these functions to their
 * command names and then lets the tag commands add theirs.
 */
#include "domains/admin/git/shared/commands.h"

#include "domains/admin/git/shared/git_operations.h"
#include "domains/admin/git/shared/git_process.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/register.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "domains/admin/git/shared/subsystem.h"
#include "domains/admin/git/tags/commands.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::git {
namespace {

using ojson = json::OrderedValue;

// The check comes before the run, so refused arguments start no process; the refusal carries the
// whole command text and the kind InvalidArgument. The output goes back as one JSON string, not as
// parsed data.
Result<std::string> execute_command(const Outside& outside, std::vector<std::string> args) {
  // The job is to run the git command the caller gives, but not to let an
  // option start some other program.
  if (auto allowed = check_git_arguments(args); !allowed)
    return fail(SharedGitError::command_failed(git_command_text(args), allowed.error().text(), ErrorKind::InvalidArgument));
  auto out = run_git(git_config(outside), args);
  if (!out) return fail(out.error());
  return json::write(ojson(*out));
}

Result<std::string> current_branch(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto out, ask_git(git_config(outside), current_branch_fact()));
  return json::write(ojson(out));
}

// A lookup that fails, for whatever cause, answers the JSON literal null and not an error, so
// callers must be ready for null where they expect a string.
Result<std::string> remote_url(const Outside& outside) {
  auto out = ask_git(git_config(outside), origin_url_fact());
  return out ? json::write(ojson(*out)) : std::string("null");
}

Result<std::string> ahead_behind(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto counts, ahead_behind_counts(git_config(outside)));
  // Ahead comes first: a branch with two commits of its own that lacks one from origin answers
  // [2,1].
  return json::write(ojson::array({counts.first, counts.second}));
}

Result<std::string> last_commit(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto info, last_commit_info(git_config(outside)));
  return json::to_text(info);
}

Result<std::string> status_full(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto status, comprehensive_status(git_config(outside)));
  return json::to_text(status);
}

// Has no failing path: a folder that is no repository still answers with "success" true, and only
// is_git_repository and the message inside "data" tell the two cases apart.
Result<std::string> status_short(const Outside& outside) {
  bool is_repo = is_git_repository_at(git_config(outside));
  ojson data;
  data["is_git_repository"] = is_repo;
  data["message"] = is_repo ? "Git repository detected" : "Not a Git repository";
  ojson answer;
  answer["success"] = true;
  answer["message"] = "Git status retrieved successfully";
  answer["data"] = std::move(data);
  return json::write(answer);
}

Result<std::string> repo_info(const Outside& outside, std::optional<std::string> path) {
  SharedGitConfig config = git_config(outside);
  // Assigned even when no path was given, so an absent path clears a folder set by git_config and
  // does not fall back to it. Only this call's copy of the settings changes.
  config.repository_path = path;
  HALVO_ASSIGN_OR_RETURN(auto info, repository_info(config, outside.time()));
  return json::to_text(info);
}

// The answer is a plain true or false; a git that cannot be started counts as false as well.
Result<std::string> validate_repo(const Outside& outside, std::string path) {
  return json::write(ojson(validate_repository_path(git_config(outside), path)));
}

Result<std::string> test_remote(const Outside& outside, std::string url) {
  // Three outcomes reach the caller: true, false for a remote git could not list, and an error
  // when the time limit ran out.
  auto reachable = test_remote_url(git_config(outside), url);
  if (!reachable) return fail(reachable.error());
  return json::write(ojson(*reachable));
}

Result<std::string> tools_info() { return tools_info_json(); }

}  // namespace

std::string tools_info_json() {
  // Keys in ascending byte order at both levels, as they are put in.
  ojson catalogue;
  // Writes into the catalogue by reference, so every call has to come before the catalogue is
  // moved into the answer. "available" is a constant here; no tool is probed.
  auto tool = [&](const char* id, const char* name, const char* description, const char* icon) {
    catalogue[id] = {{"available", true}, {"description", description}, {"icon", icon}, {"name", name}};
  };
  tool("branch", "Branch Manager", "Git Branches verwalten", "\U0001F33F");
  tool("build", "Build Service", "Build-Prozesse verwalten", "\U0001F528");
  tool("cleanup", "Git Cleanup", "Repository bereinigen und optimieren", "\U0001F9F9");
  tool("release", "Release Management", "Release-Prozesse verwalten", "\U0001F680");
  tool("tags", "Tag Manager", "Git Tags verwalten", "\U0001F3F7\uFE0F");
  ojson answer;
  answer["success"] = true;
  answer["message"] = "Git tools info retrieved";
  answer["data"] = std::move(catalogue);
  return json::write(answer);
}

// The shared git commands, then the tag commands. Each of the git commands
// waits on git children (some on a remote): they run on the blocking workers.
void register_git_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kGitRepository);
  // The names in braces stand for the handler's parameters after `outside`, in order; a handler
  // that gains a parameter needs a name here too.
  room.async("shared_git_execute_command", shell::handle(outside, &execute_command, {"args"}), shell::Lane::blocking);
  room.async("shared_git_get_current_branch", shell::handle(outside, &current_branch), shell::Lane::blocking);
  room.async("shared_git_get_remote_url", shell::handle(outside, &remote_url), shell::Lane::blocking);
  room.async("shared_git_get_ahead_behind_counts", shell::handle(outside, &ahead_behind), shell::Lane::blocking);
  room.async("shared_git_get_last_commit", shell::handle(outside, &last_commit), shell::Lane::blocking);
  room.async("shared_git_get_comprehensive_status", shell::handle(outside, &status_full), shell::Lane::blocking);
  room.async("shared_git_get_status", shell::handle(outside, &status_short), shell::Lane::blocking);
  // Some queries are bound under two names to the same handler, so a change to the handler shows
  // under both.
  room.async("git_get_status", shell::handle(outside, &status_short), shell::Lane::blocking);
  room.async("shared_git_get_repository_info", shell::handle(outside, &repo_info, {"path"}), shell::Lane::blocking);
  room.async("git_get_repository_info", shell::handle(outside, &repo_info, {"path"}), shell::Lane::blocking);
  room.async("shared_git_validate_repository", shell::handle(outside, &validate_repo, {"path"}), shell::Lane::blocking);
  room.async("git_validate_repository", shell::handle(outside, &validate_repo, {"path"}), shell::Lane::blocking);
  room.async("shared_git_test_remote_url", shell::handle(outside, &test_remote, {"url"}), shell::Lane::blocking);
  room.async("git_test_remote_url", shell::handle(outside, &test_remote, {"url"}), shell::Lane::blocking);
  // Starts no git process and needs no settings, hence neither `outside` nor the blocking lane.
  room.async("git_get_tools_info", shell::handle(&tools_info));
  tags::bind_tag_commands(d, outside);
}

}  // namespace halvo::git
