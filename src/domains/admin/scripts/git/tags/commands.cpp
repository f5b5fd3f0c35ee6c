#include "domains/admin/scripts/git/tags/commands.h"

#include <filesystem>
#include <system_error>

#include "domains/admin/scripts/git/shared/git_output.h"
#include "domains/admin/scripts/git/shared/git_runner.h"
#include "domains/admin/scripts/git/shared/repository_facts.h"
#include "domains/admin/scripts/git/shared/subsystem.h"
#include "domains/admin/scripts/git/tags/core/tag_manager.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::tags {
namespace {

using shell::Call;
using ojson = json::OrderedValue;

struct Options {
  std::optional<std::string> repository_path;
  std::optional<bool> dry_run;
  std::optional<bool> skip_confirmation;
  std::optional<std::string> log_level;
  std::optional<std::vector<std::string>> remotes;
  std::optional<std::string> backup_path;
  std::optional<bool> auto_backup;

  TagManager manager(bool dry_run_default) const {
    return build_tag_manager_config(repository_path, dry_run.value_or(dry_run_default),
                                    skip_confirmation.value_or(false), log_level.value_or("minimal"), remotes,
                                    backup_path, auto_backup.value_or(true));
  }
};

// The seven tag-manager options, in their reading order; `required` makes
// dryRun, skipConfirmation, logLevel and autoBackup required.
Result<Options> read_options(Call& call, bool required = false) {
  Options o;
  auto flag = [&](std::string_view key, std::optional<bool>& into) -> Status {
    if (required) {
      auto v = call.arg<bool>(key);
      HALVO_TRY(v);
      into = *v;
    } else {
      auto v = call.opt<bool>(key);
      HALVO_TRY(v);
      into = *v;
    }
    return {};
  };
  auto path = call.opt<std::string>("repositoryPath");
  HALVO_TRY(path);
  o.repository_path = *path;
  HALVO_TRY(flag("dryRun", o.dry_run));
  HALVO_TRY(flag("skipConfirmation", o.skip_confirmation));
  if (required) {
    auto level = call.arg<std::string>("logLevel");
    HALVO_TRY(level);
    o.log_level = *level;
  } else {
    auto level = call.opt<std::string>("logLevel");
    HALVO_TRY(level);
    o.log_level = *level;
  }
  auto remotes = call.opt<std::vector<std::string>>("remotes");
  HALVO_TRY(remotes);
  o.remotes = *remotes;
  auto backup = call.opt<std::string>("backupPath");
  HALVO_TRY(backup);
  o.backup_path = *backup;
  HALVO_TRY(flag("autoBackup", o.auto_backup));
  return o;
}

Result<std::string> init_tag_manager(Call& call) {
  auto o = read_options(call, true);
  HALVO_TRY(o);
  auto manager = o->manager(false);
  HALVO_TRY(ensure_tag_repository(manager));
  return json::write(ojson("Tag manager initialized successfully"));
}

Result<std::string> get_git_tags(Call& call) {
  auto o = read_options(call);
  HALVO_TRY(o);
  auto manager = o->manager(false);
  HALVO_TRY(ensure_tag_repository(manager));
  ojson list = ojson::array();
  auto tags = list_git_tags(manager.config);
  HALVO_TRY(tags);
  for (const auto& t : *tags) list.push_back(to_json(t));
  return json::write(list);
}

Result<TagManagerConfig> config_for_path(Call& call) {
  auto path = call.opt<std::string>("path");
  HALVO_TRY(path);
  auto config = default_tag_manager_config();
  if (*path) {
    config.repository_path = **path;
  } else {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec) return fail("Failed to get current directory: " + ec.message());
    config.repository_path = cwd.string();
  }
  return config;
}

Result<std::string> get_git_remotes(Call& call) {
  auto config = config_for_path(call);
  HALVO_TRY(config);
  auto remotes = list_git_remotes(*config);
  HALVO_TRY(remotes);
  return json::write(ojson(*remotes));
}

Result<std::string> check_git_repository(Call& call) {
  auto config = config_for_path(call);
  HALVO_TRY(config);
  return json::write(ojson(check_tag_repository(*config)));
}

Result<std::string> run_operation(Call& call, TagOperation operation, bool dry_run_default) {
  auto o = read_options(call);
  HALVO_TRY(o);
  auto manager = o->manager(dry_run_default);
  // Refused names end the call before any git command runs.
  HALVO_TRY(check_operation_names(manager, operation));
  HALVO_TRY(ensure_tag_repository(manager));
  auto summary = execute_tag_operation(manager, operation);
  HALVO_TRY(summary);
  return json::write(to_json(*summary));
}

Result<std::string> backup_git_tags(Call& call) { return run_operation(call, TagOperation::backup(), false); }
Result<std::string> delete_all_git_tags(Call& call) { return run_operation(call, TagOperation::delete_all(), false); }
Result<std::string> preview_git_tag_operations(Call& call) { return run_operation(call, TagOperation::preview(), true); }

Result<std::string> delete_git_tag(Call& call) {
  auto name = call.arg<std::string>("tagName");
  HALVO_TRY(name);
  return run_operation(call, TagOperation::delete_one(*name), false);
}

Result<std::string> analyze_git_repository(Call& call) {
  // Accepted for the front end's sake; the analysis needs neither.
  for (auto key : {"supabaseUrl", "supabaseKey"}) {
    auto v = call.opt<std::string>(key);
    HALVO_TRY(v);
  }
  auto o = read_options(call);
  HALVO_TRY(o);
  auto manager = o->manager(false);
  HALVO_TRY(ensure_tag_repository(manager));
  json::Value answer = json::Value::object();  // keys in byte order
  const auto git = tag_git_config(manager.config);
  if (auto url = git::ask_git(git, git::origin_url_fact())) answer["repository_url"] = *url;
  auto tags = list_git_tags(manager.config);
  HALVO_TRY(tags);
  answer["total_tags"] = tags->size();
  // As git lists them: none when there is none, not "origin" as get_git_remotes answers.
  if (auto names = git::ask_git(git, git::remote_names_fact())) answer["remotes"] = *names;
  return json::write(answer);
}

Result<std::string> diagnose(Call&) { return diagnose_git_environment_json(); }

}  // namespace

std::string diagnose_git_environment_json() {
  json::Value answer = json::Value::object();  // keys in byte order
  // Asked where the application runs, the current folder unread: that it
  // cannot be read is one of the answers below.
  const git::GitRunOptions as_it_is{.current_folder = git::GitRunOptions::CurrentFolder::inherited};
  if (auto version = git::start_git({}, {"--version"}, as_it_is)) {
    answer["git_version"] = git::decoded_trimmed(version->out);
    answer["git_available"] = true;
  } else {
    answer["git_available"] = false;
    answer["git_error"] = version.error().detail;
  }
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec)
    answer["current_directory_error"] = ec.message();
  else
    answer["current_directory"] = cwd.string();
  if (auto check = git::start_git({}, git::git_dir_fact().args, as_it_is)) {
    bool ok = check->exit_code == 0;
    answer["is_git_repository"] = ok;
    if (ok)
      answer["git_directory"] = git::decoded_trimmed(check->out);
    else
      answer["git_repo_error"] = git::decoded_trimmed(check->err);
  } else {
    answer["is_git_repository"] = false;
    answer["git_repo_check_error"] = check.error().detail;
  }
  // The folder name need not be UTF-8.
  return json::write(answer);
}

// Each of these waits on git children (some on a remote): they run on the
// blocking workers.
void bind_tag_commands(shell::Dispatcher& d) {
  shell::Room room(d, git::kGitRepository);
  using namespace shell::params;
  room.async("init_tag_manager", {opt("repositoryPath"), arg("dryRun"), arg("skipConfirmation"), arg("logLevel"), opt("remotes"), opt("backupPath"), arg("autoBackup")}, init_tag_manager, shell::Lane::blocking);
  room.async("get_git_tags", {opt("repositoryPath"), opt("dryRun"), opt("skipConfirmation"), opt("logLevel"), opt("remotes"), opt("backupPath"), opt("autoBackup")}, get_git_tags, shell::Lane::blocking);
  room.async("get_git_remotes", {opt("path")}, get_git_remotes, shell::Lane::blocking);
  room.async("check_git_repository", {opt("path")}, check_git_repository, shell::Lane::blocking);
  room.async("backup_git_tags", {opt("repositoryPath"), opt("dryRun"), opt("skipConfirmation"), opt("logLevel"), opt("remotes"), opt("backupPath"), opt("autoBackup")}, backup_git_tags, shell::Lane::blocking);
  room.async("delete_all_git_tags", {opt("repositoryPath"), opt("dryRun"), opt("skipConfirmation"), opt("logLevel"), opt("remotes"), opt("backupPath"), opt("autoBackup")}, delete_all_git_tags, shell::Lane::blocking);
  room.async("delete_git_tag", {arg("tagName"), opt("repositoryPath"), opt("dryRun"), opt("skipConfirmation"), opt("logLevel"), opt("remotes"), opt("backupPath"), opt("autoBackup")}, delete_git_tag, shell::Lane::blocking);
  room.async("preview_git_tag_operations", {opt("repositoryPath"), opt("dryRun"), opt("skipConfirmation"), opt("logLevel"), opt("remotes"), opt("backupPath"), opt("autoBackup")}, preview_git_tag_operations, shell::Lane::blocking);
  room.async("analyze_git_repository", {opt("supabaseUrl"), opt("supabaseKey"), opt("repositoryPath"), opt("dryRun"), opt("skipConfirmation"), opt("logLevel"), opt("remotes"), opt("backupPath"), opt("autoBackup")}, analyze_git_repository, shell::Lane::blocking);
  room.async("diagnose_git_environment", {}, diagnose, shell::Lane::blocking);
}

}  // namespace halvo::tags
