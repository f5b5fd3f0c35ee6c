/*
 * Answers the tag screens' commands: each handler turns its optional arguments into a
 * configuration, asks git through the tag manager or the shared facts, and returns JSON text.
 * Commands that need a repository check for it before their real work, and the tag operations
 * check names even before that. The backup, delete and preview commands share one path,
 * run_operation, and differ in the operation they pass and in the dry-run default. The diagnosis
 * stands apart: it reports failures as fields of its answer instead of failing. The binding at the
 * end ties command names and argument names to these handlers.
 */
#include "domains/admin/git/tags/commands.h"

#include <filesystem>
#include <system_error>

#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "domains/admin/git/shared/subsystem.h"
#include "domains/admin/git/tags/core/tag_manager.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::tags {
namespace {

using ojson = json::OrderedValue;

struct Options {
  std::optional<std::string> repository_path;
  std::optional<bool> dry_run;
  std::optional<bool> skip_confirmation;
  std::optional<std::string> log_level;
  std::optional<std::vector<std::string>> remotes;
  std::optional<std::string> backup_path;
  std::optional<bool> auto_backup;

  // Fills in what the caller left out: confirmation is not skipped, the log level is "minimal" and
  // automatic backup is on. The dry-run default comes from the command, and a value the caller
  // sent wins over it. The path, remotes and backup path go on still optional, for
  // build_tag_manager_config to settle.
  TagManager manager(const Outside& outside, bool dry_run_default) const {
    return build_tag_manager_config(repository_path, dry_run.value_or(dry_run_default),
                                    skip_confirmation.value_or(false), log_level.value_or("minimal"), remotes,
                                    backup_path, auto_backup.value_or(true), outside);
  }
};

using OptText = std::optional<std::string>;
using OptFlag = std::optional<bool>;
using OptList = std::optional<std::vector<std::string>>;


// The seven tag-manager options are the last parameters of each tag command,
// required here.
Result<std::string> init_tag_manager(const Outside& outside, OptText path, bool dry_run, bool skip_confirmation, std::string log_level,
                                     OptList remotes, OptText backup_path, bool auto_backup) {
  // The flags and the log level are plain values here, so the optionals they fill are set and the
  // defaults in Options::manager, including the false passed below, do not come into play.
  const Options o{std::move(path), dry_run, skip_confirmation, std::move(log_level), std::move(remotes),
                  std::move(backup_path), auto_backup};
  // The manager lasts for this call only. Nothing is kept for later commands, each of which builds
  // its own from its arguments, so a successful set-up means that these options and this
  // repository passed the check.
  auto manager = o.manager(outside, false);
  HALVO_TRY(ensure_tag_repository(manager));
  return json::write(ojson("Tag manager initialized successfully"));
}

Result<std::string> get_git_tags(const Outside& outside, OptText path, OptFlag dry_run, OptFlag skip_confirmation, OptText log_level,
                                 OptList remotes, OptText backup_path, OptFlag auto_backup) {
  const Options o{std::move(path), dry_run, skip_confirmation, std::move(log_level), std::move(remotes),
                  std::move(backup_path), auto_backup};
  auto manager = o.manager(outside, false);
  // Comes before the listing, so a folder that fails the check gives that check's error rather
  // than whatever the listing would make of it.
  HALVO_TRY(ensure_tag_repository(manager));
  // Begun as an array so that a repository without tags answers [] and not null.
  ojson list = ojson::array();
  HALVO_ASSIGN_OR_RETURN(auto tags, list_git_tags(manager.config));
  for (const auto& t : tags) list.push_back(to_json(t));
  return json::write(list);
}

// For the commands that take a path and no other option: the remaining settings are the defaults.
// A given path is used as it stands, even an empty one, and the current folder is read only when
// the path is absent.
Result<TagManagerConfig> config_for_path(const Outside& outside, const OptText& path) {
  auto config = default_tag_manager_config(outside);
  if (path) {
    config.repository_path = *path;
  } else {
    std::error_code ec;
    // The overload with an error code does not throw for a folder that was removed or cannot be
    // read, so the command can fail with a message instead.
    auto cwd = std::filesystem::current_path(ec);
    if (ec) return fail("Failed to get current directory: " + ec.message());
    config.repository_path = cwd.string();
  }
  return config;
}

Result<std::string> get_git_remotes(const Outside& outside, OptText path) {
  HALVO_ASSIGN_OR_RETURN(auto config, config_for_path(outside, path));
  // No repository check comes first here, so what happens outside a repository is up to
  // list_git_remotes.
  HALVO_ASSIGN_OR_RETURN(auto remotes, list_git_remotes(config));
  return json::write(ojson(remotes));
}

Result<std::string> check_git_repository(const Outside& outside, OptText path) {
  HALVO_ASSIGN_OR_RETURN(auto config, config_for_path(outside, path));
  // The outcome of the check is itself the answer, so it is written out rather than passed to
  // ensure_tag_repository, which would turn a negative one into a failed command.
  return json::write(ojson(check_tag_repository(config)));
}

Result<std::string> run_operation(const Outside& outside, const Options& o, TagOperation operation,
                                  bool dry_run_default) {
  // One manager serves all three steps, so the names are checked against the same configuration
  // that the operation then runs with.
  auto manager = o.manager(outside, dry_run_default);
  // Refused names end the call before any git command runs.
  HALVO_TRY(check_operation_names(manager, operation));
  HALVO_TRY(ensure_tag_repository(manager));
  HALVO_ASSIGN_OR_RETURN(auto summary, execute_tag_operation(manager, operation));
  return json::write(to_json(summary));
}

// The handler of one operation over the seven options.
auto operation(TagOperation (*make)(), bool dry_run_default) {
  // Captures the function pointer and the default by value, since the handler outlives this call.
  // The operation is made anew for each request, so no state passes from one request to the next.
  return [make, dry_run_default](const Outside& outside, OptText path, OptFlag dry_run, OptFlag skip_confirmation,
                                 OptText log_level, OptList remotes, OptText backup_path, OptFlag auto_backup) {
    return run_operation(outside,
                         Options{std::move(path), dry_run, skip_confirmation, std::move(log_level),
                                 std::move(remotes), std::move(backup_path), auto_backup},
                         make(), dry_run_default);
  };
}

Result<std::string> delete_git_tag(const Outside& outside, std::string name, OptText path, OptFlag dry_run, OptFlag skip_confirmation,
                                   OptText log_level, OptList remotes, OptText backup_path, OptFlag auto_backup) {
  // Built by hand rather than through operation(), whose make function takes no arguments and so
  // could not carry the tag name.
  return run_operation(outside,
                       Options{std::move(path), dry_run, skip_confirmation, std::move(log_level), std::move(remotes),
                               std::move(backup_path), auto_backup},
                       TagOperation::delete_one(std::move(name)), false);
}

// The database address and key are accepted for the front end's sake; the
// analysis needs neither.
Result<std::string> analyze_git_repository(const Outside& outside, OptText /*supabase_url*/, OptText /*supabase_key*/, OptText path,
                                           OptFlag dry_run, OptFlag skip_confirmation, OptText log_level,
                                           OptList remotes, OptText backup_path, OptFlag auto_backup) {
  const Options o{std::move(path), dry_run, skip_confirmation, std::move(log_level), std::move(remotes),
                  std::move(backup_path), auto_backup};
  auto manager = o.manager(outside, false);
  HALVO_TRY(ensure_tag_repository(manager));
  json::Value answer = json::Value::object();  // keys in byte order
  const auto git = tag_git_config(manager.config);
  // A refusal, as when no origin is configured, just leaves the key out; the analysis goes on.
  if (auto url = git::ask_git(git, git::origin_url_fact(), kTagRead)) answer["repository_url"] = *url;
  // Unlike the two questions around it, a failed listing ends the command, so an answer that is
  // returned has a total_tags that was really counted.
  HALVO_ASSIGN_OR_RETURN(auto tags, list_git_tags(manager.config));
  answer["total_tags"] = tags.size();
  // As git lists them: none when there is none, not "origin" as get_git_remotes answers.
  if (auto names = git::ask_git(git, git::remote_names_fact(), kTagRead)) answer["remotes"] = *names;
  return json::write(answer);
}

Result<std::string> diagnose(const Outside& outside) { return diagnose_git_environment_json(git::git_config(outside)); }

}  // namespace

// Runs three independent checks (git itself, the current folder, the repository) and goes on after
// a failed one, so a single answer shows everything that is wrong. Each check writes either its
// result or its own error key, which lets the reader tell which of them failed.
std::string diagnose_git_environment_json(const git::SharedGitConfig& room) {
  json::Value answer = json::Value::object();  // keys in byte order
  // Asked where the application runs, the current folder unread: that it
  // cannot be read is one of the answers below.
  const git::GitRunOptions as_it_is{.current_folder = git::GitRunOptions::CurrentFolder::inherited};
  // Takes over just the runner and the settings. A folder or a dry run set in room must not carry
  // over, or the answers would describe another place, or commands that were not run.
  const git::SharedGitConfig here{std::nullopt, false, room.runner, room.settings};
  // git that runs is there, whatever its exit.
  if (auto version = git::run_git(here, {"--version"}, as_it_is); version || version.error().run) {
    // When git ran but failed, what it printed is still reported as the version, decoded and
    // trimmed here because the error holds the raw run.
    answer["git_version"] = version ? *version : git::decoded_trimmed(version.error().run->out);
    answer["git_available"] = true;
  } else {
    answer["git_available"] = false;
    // Reached only when git did not run at all, so there is no output to quote, just the error's
    // own text.
    answer["git_error"] = version.error().text();
  }
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec)
    answer["current_directory_error"] = ec.message();
  else
    answer["current_directory"] = cwd.string();
  // Three outcomes: git answered, git ran and refused, git did not run. Outside a repository git
  // exits with 128, so is_git_repository is false and git_repo_error holds its message; a git that
  // did not run fills git_repo_check_error instead.
  if (auto check = git::ask_git(here, git::git_dir_fact(), as_it_is); check || check.error().run) {
    // An exit code of 0 tells a repository (also of a run ended at its limit).
    const process::Outcome* run = check ? nullptr : &*check.error().run;
    bool ok = !run || run->exit_code == 0;
    answer["is_git_repository"] = ok;
    if (ok)
      answer["git_directory"] = run ? git::decoded_trimmed(run->out) : *check;
    else
      answer["git_repo_error"] = git::decoded_trimmed(run->err);
  } else {
    answer["is_git_repository"] = false;
    answer["git_repo_check_error"] = check.error().text();
  }
  // The folder name need not be UTF-8.
  return json::write(answer);
}

// Each of these waits on git children (some on a remote): they run on the
// blocking workers.
void bind_tag_commands(shell::Dispatcher& d, const Outside& outside) {
  // The argument names below stand in the order of each handler's parameters after outside.
  // Several neighbours share a type, such as dryRun and skipConfirmation, so a swapped pair would
  // still compile and pass each value to the wrong parameter. Change a signature and its list
  // together.
  shell::Room room(d, git::kGitRepository);
  room.async("init_tag_manager", shell::handle(outside, &init_tag_manager, {"repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  room.async("get_git_tags", shell::handle(outside, &get_git_tags, {"repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  room.async("get_git_remotes", shell::handle(outside, &get_git_remotes, {"path"}), shell::Lane::blocking);
  room.async("check_git_repository", shell::handle(outside, &check_git_repository, {"path"}), shell::Lane::blocking);
  room.async("backup_git_tags", shell::handle(outside, operation(&TagOperation::backup, false), {"repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  room.async("delete_all_git_tags", shell::handle(outside, operation(&TagOperation::delete_all, false), {"repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  room.async("delete_git_tag", shell::handle(outside, &delete_git_tag, {"tagName", "repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  // The one operation bound with a dry-run default of true: a request that leaves out dryRun is a
  // dry run here, while for backup and the deletions it is a real one.
  room.async("preview_git_tag_operations", shell::handle(outside, operation(&TagOperation::preview, true), {"repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  // The first two names have to stay in the list although their values are ignored, because they
  // hold the places of the handler's two unnamed parameters.
  room.async("analyze_git_repository", shell::handle(outside, &analyze_git_repository, {"supabaseUrl", "supabaseKey", "repositoryPath", "dryRun", "skipConfirmation", "logLevel", "remotes", "backupPath", "autoBackup"}), shell::Lane::blocking);
  room.async("diagnose_git_environment", shell::handle(outside, &diagnose), shell::Lane::blocking);
}

}  // namespace halvo::tags
