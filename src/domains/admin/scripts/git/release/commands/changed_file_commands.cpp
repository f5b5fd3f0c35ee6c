/*
 * Serves four listings of changed files. Two run git status in a chosen folder through
 * porcelain_paths and put both the paths and any failure in the envelope. The other two ask the
 * release services with the shared git settings, answer the bare value and let a failure leave as
 * the call's own error.
 */
#include <string>
#include <vector>

#include "domains/admin/scripts/git/release/commands/changed_file_commands.h"
#include "domains/admin/scripts/git/release/services/git_diff_service.h"
#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/shared/repository_facts.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::release {

namespace {

// The paths of `git status --porcelain` in `folder`, status letters dropped.
Result<std::vector<std::string>> porcelain_paths(const Outside& outside, const std::string& folder) {
  auto o = git::ask_git_outcome(git::git_in_folder(outside, folder), git::status_listing_fact());
  if (!o) return fail("Failed to execute git status: " + o.error());
  // Two failures are kept apart: above, git gave no outcome at all; here it ran but yielded no
  // listing, so its own error text is quoted.
  if (!o->value) return fail("Failed to get git status: " + text::quoted_start(err_text(o->outcome)));
  std::vector<std::string> paths;
  // A line is two status letters, a blank and the path: " M src/a.cpp" gives "src/a.cpp". Lines
  // under four characters hold no path and are skipped.
  for (auto line : text::lines(*o->value))
    if (line.size() >= 4) paths.emplace_back(line.substr(3));
  return paths;
}

}  // namespace

Result<std::string> get_changed_files(const Outside& outside) {
  auto configured = outside.setting().get("GIT_REPOSITORY_PATH");
  // An unset path, or one that is not valid UTF-8, falls back to the process's current folder.
  std::string folder = configured && text::is_valid_utf8(*configured) ? *configured : ".";
  return shell::answer_envelope(porcelain_paths(outside, folder));
}

Result<std::string> get_changed_files_for_path(const Outside& outside, std::string folder) {
  // An empty folder is answered before git is started, with the folder's place after the colon
  // left blank.
  if (folder.empty()) return shell::answer_envelope(Result<std::vector<std::string>>(fail("Failed to execute git status: Folder not found: ")));
  return shell::answer_envelope(porcelain_paths(outside, folder));
}

Result<std::string> get_changed_files_for_diff(const Outside& outside) {
  auto files = list_changed_files_with_stats(git::git_config(outside));
  HALVO_TRY(files);
  return shell::answer(*files);
}

Result<std::string> get_auto_selected_files(const Outside& outside) {
  auto paths = get_auto_selected_paths(git::git_config(outside));
  HALVO_TRY(paths);
  return shell::answer(*paths);
}

}  // namespace halvo::release
