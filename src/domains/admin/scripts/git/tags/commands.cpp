#include "domains/admin/scripts/git/tags/commands.h"

#include <filesystem>
#include <system_error>

#include "domains/admin/scripts/git/shared/git_output.h"
#include "domains/admin/scripts/git/shared/git_process.h"
#include "domains/admin/scripts/git/shared/repository_facts.h"
#include "domains/admin/scripts/git/shared/subsystem.h"
#include "domains/admin/scripts/git/tags/core/tag_manager.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/json/json.h"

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
      if (!v) return fail(v.error());
      into = *v;
    } else {
      auto v = call.opt<bool>(key);
      if (!v) return fail(v.error());
      into = *v;
    }
    return {};
  };
  auto path = call.opt<std::string>("repositoryPath");
  if (!path) return fail(path.error());
  o.repository_path = *path;
  if (auto s = flag("dryRun", o.dry_run); !s) return fail(s.error());
  if (auto s = flag("skipConfirmation", o.skip_confirmation); !s) return fail(s.error());
  if (required) {
    auto level = call.arg<std::string>("logLevel");
    if (!level) return fail(level.error());
    o.log_level = *level;
  } else {
    auto level = call.opt<std::string>("logLevel");
    if (!level) return fail(level.error());
    o.log_level = *level;
  }
  auto remotes = call.opt<std::vector<std::string>>("remotes");
  if (!remotes) return fail(remotes.error());
  o.remotes = *remotes;
  auto backup = call.opt<std::string>("backupPath");
  if (!backup) return fail(backup.error());
  o.backup_path = *backup;
  if (auto s = flag("autoBackup", o.auto_backup); !s) return fail(s.error());
  return o;
}

std::string error_text(const TagManagerError& e) { return tag_manager_error_text(e); }

Result<std::string> init_tag_manager(Call& call) {
  auto o = read_options(call, true);
  if (!o) return fail(o.error());
  auto manager = o->manager(false);
  if (auto ok = ensure_tag_repository(manager); !ok) return fail(error_text(ok.error()));
  return json::write(ojson("Tag manager initialized successfully"));
}

Result<std::string> get_git_tags(Call& call) {
  auto o = read_options(call);
  if (!o) return fail(o.error());
  auto manager = o->manager(false);
  if (auto ok = ensure_tag_repository(manager); !ok) return fail(error_text(ok.error()));
  ojson list = ojson::array();
  auto tags = list_git_tags(manager.config);
  if (!tags) return fail(error_text(tags.error()));
  for (const auto& t : *tags) list.push_back(to_json(t));
  return json::write(list);
}

Result<TagManagerConfig> config_for_path(Call& call) {
  auto path = call.opt<std::string>("path");
  if (!path) return fail(path.error());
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
  if (!config) return fail(config.error());
  auto remotes = list_git_remotes(*config);
  if (!remotes) return fail(error_text(remotes.error()));
  return json::write(ojson(*remotes));
}

Result<std::string> check_git_repository(Call& call) {
  auto config = config_for_path(call);
  if (!config) return fail(config.error());
  return json::write(ojson(check_tag_repository(*config)));
}

Result<std::string> run_operation(Call& call, TagOperation operation, bool dry_run_default) {
  auto o = read_options(call);
  if (!o) return fail(o.error());
  auto manager = o->manager(dry_run_default);
  // Refused names end the call before any git command runs.
  if (auto ok = check_operation_names(manager, operation); !ok) return fail(error_text(ok.error()));
  if (auto ok = ensure_tag_repository(manager); !ok) return fail(error_text(ok.error()));
  auto summary = execute_tag_operation(manager, operation);
  if (!summary) return fail(error_text(summary.error()));
  return json::write(to_json(*summary));
}

Result<std::string> backup_git_tags(Call& call) { return run_operation(call, TagOperation::backup(), false); }
Result<std::string> delete_all_git_tags(Call& call) { return run_operation(call, TagOperation::delete_all(), false); }
Result<std::string> preview_git_tag_operations(Call& call) { return run_operation(call, TagOperation::preview(), true); }

Result<std::string> delete_git_tag(Call& call) {
  auto name = call.arg<std::string>("tagName");
  if (!name) return fail(name.error());
  return run_operation(call, TagOperation::delete_one(*name), false);
}

Result<std::string> analyze_git_repository(Call& call) {
  // Accepted for the front end's sake; the analysis needs neither.
  for (auto key : {"supabaseUrl", "supabaseKey"}) {
    auto v = call.opt<std::string>(key);
    if (!v) return fail(v.error());
  }
  auto o = read_options(call);
  if (!o) return fail(o.error());
  auto manager = o->manager(false);
  if (auto ok = ensure_tag_repository(manager); !ok) return fail(error_text(ok.error()));
  json::Value answer = json::Value::object();  // keys in byte order
  const auto git = tag_git_config(manager.config);
  if (auto url = git::ask_git(git, git::origin_url_fact())) answer["repository_url"] = *url;
  auto tags = list_git_tags(manager.config);
  if (!tags) return fail(error_text(tags.error()));
  answer["total_tags"] = tags->size();
  // As git lists them: none when there is none, not "origin" as get_git_remotes answers.
  if (auto names = git::ask_git(git, git::remote_names_fact())) answer["remotes"] = *names;
  return json::write(answer);
}

Result<std::string> diagnose() { return diagnose_git_environment_json(); }

}  // namespace

std::string diagnose_git_environment_json() {
  json::Value answer = json::Value::object();  // keys in byte order
  auto& runner = process::system_runner();
  if (auto version = runner.run(git::git_command({"--version"}))) {
    answer["git_version"] = git::decoded_trimmed(version->out);
    answer["git_available"] = true;
  } else {
    answer["git_available"] = false;
    answer["git_error"] = version.error();
  }
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec)
    answer["current_directory_error"] = ec.message();
  else
    answer["current_directory"] = cwd.string();
  if (auto check = runner.run(git::git_command(git::git_dir_fact().args))) {
    bool ok = check->exit_code == 0;
    answer["is_git_repository"] = ok;
    if (ok)
      answer["git_directory"] = git::decoded_trimmed(check->out);
    else
      answer["git_repo_error"] = git::decoded_trimmed(check->err);
  } else {
    answer["is_git_repository"] = false;
    answer["git_repo_check_error"] = check.error();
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
  room.async("diagnose_git_environment", shell::handle(&diagnose), shell::Lane::blocking);
}

}  // namespace halvo::tags
