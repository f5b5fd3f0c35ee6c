#include <string>
#include <vector>

#include "domains/admin/git/release/commands/changed_file_commands.h"
#include "domains/admin/git/release/services/git_diff_service.h"
#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::release {

namespace {

// The paths of `git status --porcelain -z` in `folder` (from the top folder
// of its repository), status letters dropped, each in its shown form
// (git::shown_path), a rename by its new name: the names the other listings
// show and the commit takes back.
Result<std::vector<std::string>> porcelain_paths(const Outside& outside, const std::string& folder) {
  auto o = git::run_git_outcome(git::git_in_folder(outside, folder), {"status", "--porcelain", "-z"});
  if (!o) return fail(o.error().context("Failed to execute git status: "));
  if (!o->success()) return fail("Failed to get git status: " + text::quoted_start(err_text(*o)));
  std::vector<std::string> paths;
  for (const auto& entry : git::porcelain_entries(o->out))
    if (!entry.path.empty()) paths.push_back(git::shown_path(entry.path));
  return paths;
}

}  // namespace

Result<std::string> get_changed_files(const Outside& outside) {
  auto configured = outside.setting().get("GIT_REPOSITORY_PATH");
  std::string folder = configured && text::is_valid_utf8(*configured) ? *configured : ".";
  return shell::answer_envelope(porcelain_paths(outside, folder));
}

Result<std::string> get_changed_files_for_path(const Outside& outside, std::string folder) {
  if (folder.empty()) return shell::answer_envelope(Result<std::vector<std::string>>(fail("Failed to execute git status: Folder not found: ")));
  return shell::answer_envelope(porcelain_paths(outside, folder));
}

Result<std::string> get_changed_files_for_diff(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto files, list_changed_files_with_stats(git::git_config(outside)));
  return shell::answer(files);
}

Result<std::string> get_auto_selected_files(const Outside& outside) {
  HALVO_ASSIGN_OR_RETURN(auto paths, get_auto_selected_paths(git::git_config(outside)));
  return shell::answer(paths);
}

}  // namespace halvo::release
