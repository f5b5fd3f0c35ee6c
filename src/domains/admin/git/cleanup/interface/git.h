#pragma once
// The git calls of the clean-up tool. They run `git` in the process's current
// directory through the shared runner (argument checks, no prompts, time
// limits); `git` names the runner settings (the room's runner).
// Every call's exit status is looked at: a failing git is reported with its
// own error output.
#include <cstdint>
#include <string>
#include <vector>

#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/admin/git/cleanup/interface/records.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::cleanup {

// True when `git rev-parse --git-dir` starts and succeeds here.
bool check_git_dir(const git::SharedGitConfig& git);

// Takes the files of each pattern out of the index, leaving them on disk.
// `files_map` must be an object of string arrays (pattern -> paths), else
// "Invalid files_map: <reason>" and git is not run. Patterns are handled in
// the given order; one not in the map or with no paths brings nothing. A path
// that several patterns bring is removed once. The paths are taken literally,
// never as patterns, a few hundred to one `git rm --cached`; a path that is
// not in the index (any more) is no failure. When git refuses such a call,
// each of its paths is removed alone, so one path git will not take out keeps
// no other in the index. Afterwards git is asked which of the paths it still
// tracks. Answers "Dateien erfolgreich aus Git-Index entfernt", or
// "Fehler beim Entfernen aus dem Git-Index: " followed by ("; " apart) git's
// distinct errors, "Name nicht als UTF-8 übertragbar, nicht entfernt: " with
// the paths that stand for a tracked name which is not valid UTF-8 (their
// text cannot name it), and "Noch im Git-Index: " with the paths still
// tracked (the first ten, then " und N weitere"), or "Git-Index nicht
// prüfbar: " with git's error when it cannot tell.
Result<std::string> remove_files_from_index(const std::vector<std::string>& patterns, const halvo::json::Value& files_map,
                                            const git::SharedGitConfig& git);

// The clean-up commit message.
std::string cleanup_commit_message(const std::vector<std::string>& patterns, std::uint64_t tracked_files_count);

// Commits what is staged, with .gitignore added, under the clean-up message.
// "Keine Änderungen zu committen" when `git status --porcelain` shows nothing;
// "Commit erfolgreich erstellt" after the commit. Failures:
// "Fehler beim Prüfen der Änderungen: ", "Fehler beim Hinzufügen der .gitignore: ",
// "Fehler beim Committen: " (git could not start) or
// "Git commit fehlgeschlagen: " with git's error output.
Result<std::string> commit_cleanup_changes(const std::vector<std::string>& patterns,
                                           std::uint64_t tracked_files_count, const git::SharedGitConfig& git);

// Pushes the branch stored by get_git_info to origin: "Git-Info nicht verfügbar",
// "Kein Upstream-Branch konfiguriert", "Fehler beim Pushen: ",
// "Git push fehlgeschlagen: " or "Änderungen erfolgreich gepusht". The state's
// lock is held only while the branch data is copied, never during the push.
Result<std::string> push_cleanup_changes(GitCleanupState& state, const git::SharedGitConfig& git);

// The current branch and its upstream.
Result<CleanupGitInfo> read_git_info(const git::SharedGitConfig& git);

// `git status --porcelain`, classified; `allowed` are the acceptable
// untracked patterns. Fails with "Fehler beim Prüfen des Working Directory: ".
Result<WorkingDirectoryStatus> read_working_directory_status(const std::vector<std::string>& allowed,
                                                             const git::SharedGitConfig& git);

}  // namespace halvo::cleanup
