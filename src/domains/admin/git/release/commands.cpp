// The rows of the release room: versions and version files, the git
// commands and changed files, the changelog, the release settings, the
// pre-release checks and the release run. The handlers are in commands/.
#include "domains/admin/git/release/commands/changed_file_commands.h"
#include "domains/admin/git/release/commands/changelog_commands.h"
#include "domains/admin/git/release/commands/check_commands.h"
#include "domains/admin/git/release/commands/git_commands.h"
#include "domains/admin/git/release/commands/release_commands.h"
#include "domains/admin/git/release/commands/release_settings_commands.h"
#include "domains/admin/git/release/commands/version_commands.h"
#include "domains/admin/git/release/register.h"
#include "domains/admin/git/release/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"

namespace halvo::release {

// Binds command names to handlers in two rooms of one dispatcher. A handler that needs the outside
// world gets `outside` as the first argument of shell::handle, and the braces name the arguments
// the command takes. Rows that may wait on a child process ask for the blocking lane, which keeps
// that wait off the shared workers; a new row that runs git or cargo needs the same.
void register_release_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, kReleaseFlow);
  // A separate room, because the checks are registered under kReleaseChecks and the other rows
  // under kReleaseFlow. Which of the two variables a row is added through decides where it
  // belongs.
  shell::Room checks(dispatcher, kReleaseChecks);
  // Versions and version files.
  room.async("get_version_info", shell::handle(&get_version_info));
  room.async("get_version_file_types", shell::handle(&get_version_file_types));
  room.async("validate_version", shell::handle(&validate_version, {"version"}));
  // The one row among the version commands that is given `outside`; its neighbours are bound
  // without it.
  room.async("calculate_new_version", shell::handle(outside, &calculate_new_version_command, {"releaseType", "currentVersion"}));
  // The three bump rows are instances of one template. The part to raise is fixed at compile time
  // by the command name, so the caller sends nothing but the current version.
  room.async("bump_major_version", shell::handle(&bump_command<BumpPart::major>, {"currentVersion"}));
  room.async("bump_minor_version", shell::handle(&bump_command<BumpPart::minor>, {"currentVersion"}));
  room.async("bump_patch_version", shell::handle(&bump_command<BumpPart::patch>, {"currentVersion"}));
  room.async("add_pre_release_suffix", shell::handle(&add_pre_release_suffix, {"version", "suffix"}));
  room.async("update_version_files", shell::handle(&update_version_files_command, {"version", "files"}));
  room.async("discover_version_files", shell::handle(&discover_version_files));
  // Three names share this handler and it takes no arguments, so a change to it reaches all three
  // commands.
  room.async("get_package_json_version", shell::handle(&fixed_version));
  room.async("get_cargo_toml_version", shell::handle(&fixed_version));
  room.async("get_version_txt_version", shell::handle(&fixed_version));
  // These three share a handler as well, so a change made for one file type affects the other two.
  room.async("update_package_json_version", shell::handle(&version_not_written, {"version"}));
  room.async("update_cargo_toml_version", shell::handle(&version_not_written, {"version"}));
  room.async("update_version_txt_version", shell::handle(&version_not_written, {"version"}));

  // The git commands of the release screen.
  room.async("get_git_status", shell::handle(outside, &get_git_status), shell::Lane::blocking);
  room.async("get_current_branch", shell::handle(outside, &get_current_branch), shell::Lane::blocking);
  room.async("release_is_git_repository", shell::handle(outside, &release_is_git_repository), shell::Lane::blocking);
  // Two named arguments, `limit` and `since`, describe which commits are wanted; the other reading
  // commands in this group take none.
  room.async("get_commit_history", shell::handle(outside, &get_commit_history, {"limit", "since"}), shell::Lane::blocking);
  // This row and the three after it are bound without `outside` and without argument names, yet
  // they keep the blocking lane like the rest of the group.
  room.async("get_ahead_behind_counts", shell::handle(&get_ahead_behind_counts), shell::Lane::blocking);
  room.async("get_last_commit", shell::handle(&get_last_commit), shell::Lane::blocking);
  room.async("get_git_diff", shell::handle(&get_git_diff), shell::Lane::blocking);
  room.async("extract_commit_hash", shell::handle(&extract_commit_hash), shell::Lane::blocking);
  room.async("create_commit", shell::handle(outside, &create_commit, {"message", "files", "config"}), shell::Lane::blocking);
  room.async("create_tag", shell::handle(outside, &create_tag, {"tagName", "message", "commitHash"}), shell::Lane::blocking);
  // A push talks to the remote and may wait on the network, so it must not occupy a shared worker.
  room.async("push_to_remote", shell::handle(outside, &push_to_remote, {"branch", "tags"}), shell::Lane::blocking);

  // Changed files.
  room.async("get_changed_files", shell::handle(outside, &get_changed_files), shell::Lane::blocking);
  // The caller names the repository here through `repoPath`; the other rows of this group take no
  // argument.
  room.async("get_changed_files_for_path", shell::handle(outside, &get_changed_files_for_path, {"repoPath"}), shell::Lane::blocking);
  room.async("get_changed_files_for_diff", shell::handle(outside, &get_changed_files_for_diff), shell::Lane::blocking);
  room.async("get_auto_selected_files", shell::handle(outside, &get_auto_selected_files), shell::Lane::blocking);

  // The changelog.
  room.async("parse_change_type", shell::handle(&parse_change_type, {"commitType"}));
  room.async("get_change_type_title", shell::handle(&get_change_type_title, {"changeType"}));
  // Works from the commits the caller sends and is bound without `outside`, so it can stay on the
  // default lane. generate_changelog below is given two versions instead and reads the history
  // itself.
  room.async("parse_commits_to_changes", shell::handle(&parse_commits_to_changes, {"commits"}));
  room.async("generate_version_changelog", shell::handle(&generate_version_changelog, {"version", "changes"}));
  room.async("generate_changelog", shell::handle(outside, &generate_changelog, {"fromVersion", "toVersion"}), shell::Lane::blocking);  // reads the history with git
  // Takes the changelog as an argument, so generating the text and updating the file are two
  // separate calls.
  room.async("update_changelog_file", shell::handle(&update_changelog_file_command, {"changelog"}));

  // Release settings, statistics and notifications.
  room.async("get_release_config", shell::handle(&get_release_config));
  room.async("save_release_config", shell::handle(&save_release_config, {"config"}));
  // Takes no argument and, unlike execute_release, is not put on the blocking lane.
  room.async("abort_release", shell::handle(&abort_release));
  // A pass over the whole history with each commit's change summary can
  // take a while on a large repository: off the shared workers.
  room.async("get_release_stats", shell::handle(outside, &get_release_stats, {"fromVersion"}), shell::Lane::blocking);
  room.async("send_email_notification", shell::handle(&send_email_notification, {"subject", "body"}));
  room.async("send_slack_notification", shell::handle(&send_slack_notification, {"message"}));
  // Expects the whole release result from the caller, where the two rows above take ready message
  // text.
  room.async("send_release_notification", shell::handle(&send_release_notification, {"releaseResult"}));
  room.async("log_to_console", shell::handle(&log_to_console, {"message"}));
  room.async("log_to_file", shell::handle(&log_to_file, {"message", "filePath"}));

  // The pre-release checks.
  checks.async("validate_git_status", shell::handle(outside, &validate_git_status), shell::Lane::blocking);
  // The handler is bound with `outside`, although run_version_check itself takes no argument.
  checks.async("validate_version_info", shell::handle(outside, &validate_version_info), shell::Lane::blocking);
  // The dependency check may run two audits, npm and cargo, each fetching advisories over the
  // network with a limit of 5 minutes. Together they can hold a thread for about 10 minutes.
  checks.async("validate_dependencies", shell::handle(outside, &validate_dependencies), shell::Lane::blocking);
  // The test check runs `cargo test` up to twice with a default limit of 10 minutes per run, so
  // this row can be busy for some 20 minutes.
  checks.async("validate_tests", shell::handle(outside, &validate_tests), shell::Lane::blocking);
  checks.async("validate_build", shell::handle(outside, &validate_build), shell::Lane::blocking);
  checks.async("validate_changelog", shell::handle(outside, &validate_changelog), shell::Lane::blocking);
  // The names run_validation_check accepts are not the command names of this room: the git check
  // is "git_status" there and "validate_git_status" here. Passing the command name to that
  // function gives the unknown-check result.
  checks.async("run_individual_validation_check", shell::handle(outside, &run_individual_validation_check, {"checkType"}), shell::Lane::blocking);
  // The combined run takes the release settings as `config`, which the single checks do without.
  // Its checks run one after the other, so their waiting times add up.
  checks.async("run_pre_release_checks", shell::handle(outside, &run_pre_release_checks, {"config"}), shell::Lane::blocking);
  // Gets finished `results` from the caller and no `outside`, which is why it can stay on the
  // default lane among blocking rows.
  checks.async("log_validation_results", shell::handle(&log_validation_results, {"results"}));
  checks.async("test_changelog_paths", shell::handle(outside, &test_changelog_paths), shell::Lane::blocking);

  // The release run and the smart commit run git children that may wait on
  // the network (the push), so they stay off the shared workers.
  room.async("execute_release", shell::handle(outside, &execute_release, {"config"}), shell::Lane::blocking);
  // `autoStage` travels with the message, whereas create_commit above is given an explicit list of
  // files.
  room.async("create_smart_commit", shell::handle(outside, &create_smart_commit_command, {"message", "autoStage"}), shell::Lane::blocking);
}

}  // namespace halvo::release
