#include "domains/admin/scripts/git/shared/git_runner.h"

#include <system_error>

#include <fmt/format.h>

#include "domains/admin/scripts/git/shared/git_output.h"
#include "domains/admin/scripts/git/shared/git_process.h"

namespace halvo::git {

std::string SharedGitError::display() const {
  switch (kind) {
    case Kind::NotAGitRepository:
      return "Not a Git repository";
    case Kind::CommandFailed:
      return fmt::format("Git command '{}' failed: {}", command, detail);
    case Kind::IoError:
      return "IO error: " + detail;
    case Kind::ParseError:
      return "Parse error: " + detail;
  }
  return {};
}

GitResult<std::string> run_git_untrimmed(const SharedGitConfig& config, const std::vector<std::string>& args) {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return std::unexpected(SharedGitError::io(ec.message()));
  auto command = git_command(args, config.repository_path ? std::filesystem::path(*config.repository_path) : cwd);
  if (config.dry_run) return "[DRY RUN] " + git_command_text(args);
  auto& runner = config.runner ? *config.runner : process::system_runner();
  auto outcome = runner.run(command);
  if (!outcome) return std::unexpected(SharedGitError::command_failed(git_command_text(args), outcome.error()));
  if (!outcome->success())
    return std::unexpected(SharedGitError::command_failed(git_command_text(args), decode_lossy(outcome->err)));
  return decode_lossy(outcome->out);
}

Result<process::Outcome> run_git_outcome(const SharedGitConfig& config, const std::vector<std::string>& args) {
  if (auto allowed = check_git_arguments(args); !allowed) return fail(allowed.error());
  std::filesystem::path cwd;
  if (config.repository_path) {
    cwd = *config.repository_path;
  } else {
    std::error_code ec;
    cwd = std::filesystem::current_path(ec);
    if (ec) return fail(ec.message());
  }
  if (config.dry_run) return process::exited(0, "[DRY RUN] " + git_command_text(args));
  auto command = git_command(args, cwd);
  auto& runner = config.runner ? *config.runner : process::system_runner();
  return runner.run(command);
}

GitResult<std::string> run_git(const SharedGitConfig& config, const std::vector<std::string>& args) {
  auto out = run_git_untrimmed(config, args);
  if (out && !config.dry_run) return std::string(trim_white_space(*out));
  return out;
}

Result<std::filesystem::path> find_git_root() {
  std::error_code ec;
  auto dir = std::filesystem::current_path(ec);
  if (ec) return fail(ec.message());
  for (;;) {
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / ".git", ec))) return dir;
    auto parent = dir.parent_path();
    if (parent == dir || parent.empty()) return fail("Not in a git repository");
    dir = parent;
  }
}

namespace {

// A long option of a subcommand, also in the unambiguous abbreviations that
// git accepts ("--upload" for "--upload-pack").
bool is_long_option(std::string_view arg, std::string_view name) {
  if (!arg.starts_with("--") || arg.size() <= 2) return false;
  std::string_view given = arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
  return !given.empty() && name.starts_with(given);
}

// git's global options that take a separate value.
bool takes_value(std::string_view arg) {
  return arg == "-C" || arg == "--git-dir" || arg == "--work-tree" || arg == "--namespace" ||
         arg == "--super-prefix" || arg == "--list-cmds" || arg == "--attr-source";
}

}  // namespace

Status check_git_arguments(const std::vector<std::string>& args) {
  auto refuse = [](std::string_view a) { return fail(fmt::format("option not allowed: {}", a)); };
  std::size_t i = 0;
  // Global options, before the subcommand.
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") return {};
    if (a.empty() || a.front() != '-') break;
    if (a.starts_with("-c") || a.starts_with("--exec-path") || a.starts_with("--config-env") ||
        a.starts_with("--upload-pack") || a.starts_with("--receive-pack"))
      return refuse(a);
    if (takes_value(a)) ++i;
  }
  if (i >= args.size()) return {};
  std::string_view sub = args[i];
  for (++i; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") break;
    if (is_long_option(a, "upload-pack") || is_long_option(a, "receive-pack")) return refuse(a);
    if ((sub == "push" || sub == "archive" || sub == "send-pack" || sub == "fetch-pack") && is_long_option(a, "exec"))
      return refuse(a);
    if ((sub == "clone" || sub == "ls-remote") && a.size() >= 2 && a[0] == '-' && a[1] != '-' &&
        a.find('u') != std::string_view::npos)
      return refuse(a);
  }
  return {};
}

}  // namespace halvo::git
