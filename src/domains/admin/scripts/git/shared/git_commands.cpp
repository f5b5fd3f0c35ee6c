#include "domains/admin/scripts/git/shared/git_commands.h"

#include "domains/admin/scripts/git/shared/git_operations.h"
#include "domains/admin/scripts/git/shared/git_process.h"
#include "domains/admin/scripts/git/shared/git_runner.h"
#include "domains/admin/scripts/git/shared/repository_facts.h"
#include "domains/admin/scripts/git/shared/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::git {
namespace {

using shell::Call;
using ojson = json::OrderedValue;

Result<std::string> execute_command(Call& call) {
  auto args = call.arg<std::vector<std::string>>("args");
  HALVO_TRY(args);
  // The job is to run the git command the caller gives, but not to let an
  // option start some other program.
  if (auto allowed = check_git_arguments(*args); !allowed)
    return fail(SharedGitError::command_failed(git_command_text(*args), allowed.error(), ErrorKind::InvalidArgument));
  auto out = run_git({}, *args);
  HALVO_TRY(out);
  return json::write(ojson(*out));
}

Result<std::string> current_branch(Call&) {
  auto out = ask_git({}, current_branch_fact());
  HALVO_TRY(out);
  return json::write(ojson(*out));
}

Result<std::string> remote_url(Call&) {
  auto out = ask_git({}, origin_url_fact());
  return out ? json::write(ojson(*out)) : std::string("null");
}

Result<std::string> ahead_behind(Call&) {
  auto counts = ahead_behind_counts({});
  HALVO_TRY(counts);
  return json::write(ojson::array({counts->first, counts->second}));
}

Result<std::string> last_commit(Call&) {
  auto info = last_commit_info({});
  HALVO_TRY(info);
  return json::to_text(*info);
}

Result<std::string> status_full(Call&) {
  auto status = comprehensive_status({});
  HALVO_TRY(status);
  return json::to_text(*status);
}

Result<std::string> status_short(Call&) {
  bool is_repo = is_git_repository_at({});
  ojson data;
  data["is_git_repository"] = is_repo;
  data["message"] = is_repo ? "Git repository detected" : "Not a Git repository";
  ojson answer;
  answer["success"] = true;
  answer["message"] = "Git status retrieved successfully";
  answer["data"] = std::move(data);
  return json::write(answer);
}

Result<std::string> repo_info(Call& call) {
  auto path = call.opt<std::string>("path");
  HALVO_TRY(path);
  SharedGitConfig config;
  config.repository_path = *path;
  auto info = repository_info(config);
  HALVO_TRY(info);
  return json::to_text(*info);
}

Result<std::string> validate_repo(Call& call) {
  auto path = call.arg<std::string>("path");
  HALVO_TRY(path);
  return json::write(ojson(validate_repository_path(*path)));
}

Result<std::string> test_remote(Call& call) {
  auto url = call.arg<std::string>("url");
  HALVO_TRY(url);
  auto reachable = test_remote_url({}, *url);
  HALVO_TRY(reachable);
  return json::write(ojson(*reachable));
}

Result<std::string> tools_info(Call&) { return tools_info_json(); }

}  // namespace

std::string tools_info_json() {
  // Free-form objects: keys in ascending byte order at both levels.
  json::Value catalogue;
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
  answer["data"] = ojson::parse(catalogue.dump());
  return json::write(answer);
}

// Each of these waits on git children (some on a remote): they run on the
// blocking workers.
void bind_shared_git_commands(shell::Dispatcher& d) {
  shell::Room room(d, kGitRepository);
  using namespace shell::params;
  room.async("shared_git_execute_command", {arg("args")}, execute_command, shell::Lane::blocking);
  room.async("shared_git_get_current_branch", {}, current_branch, shell::Lane::blocking);
  room.async("shared_git_get_remote_url", {}, remote_url, shell::Lane::blocking);
  room.async("shared_git_get_ahead_behind_counts", {}, ahead_behind, shell::Lane::blocking);
  room.async("shared_git_get_last_commit", {}, last_commit, shell::Lane::blocking);
  room.async("shared_git_get_comprehensive_status", {}, status_full, shell::Lane::blocking);
  room.async("shared_git_get_status", {}, status_short, shell::Lane::blocking);
  room.async("git_get_status", {}, status_short, shell::Lane::blocking);
  room.async("shared_git_get_repository_info", {opt("path")}, repo_info, shell::Lane::blocking);
  room.async("git_get_repository_info", {opt("path")}, repo_info, shell::Lane::blocking);
  room.async("shared_git_validate_repository", {arg("path")}, validate_repo, shell::Lane::blocking);
  room.async("git_validate_repository", {arg("path")}, validate_repo, shell::Lane::blocking);
  room.async("shared_git_test_remote_url", {arg("url")}, test_remote, shell::Lane::blocking);
  room.async("git_test_remote_url", {arg("url")}, test_remote, shell::Lane::blocking);
  room.async("git_get_tools_info", {}, tools_info);
}

}  // namespace halvo::git
