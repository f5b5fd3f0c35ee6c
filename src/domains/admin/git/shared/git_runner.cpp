/*
 * Runs git for the callers and judges command lines that come from outside. Every run goes through
 * start_git: run_git reduces the outcome to text or an error, while run_git_outcome forces the
 * argument check on and hands the outcome over whole. The check works on the argument texts alone,
 * before a directory is read or a child started: global options first, then the subcommand against
 * a list, then that subcommand's own options, with configuration keys judged by
 * names_program_config. No state is kept between calls; the runner and the settings arrive as
 * references inside the config.
 */
#include "domains/admin/git/shared/git_runner.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_process.h"
#include "platform/env/settings.h"
#include "platform/outside/outside.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::git {

std::string SharedGitError::display() const {
  switch (kind) {
    case ErrorKind::NotARepository:
      return "Not a Git repository";
    case ErrorKind::Io:
      return "IO error: " + text::quoted_start(detail);
    case ErrorKind::InvalidData:
      return "Parse error: " + text::quoted_start(detail);
    // ToolFailed, TimedOut and Unavailable share this wording, so only the detail tells a reader
    // which of them happened.
    default:
      return fmt::format("Git command '{}' failed: {}", text::quoted_start(command), text::quoted_start(detail));
  }
}

// The config holds references, not copies, so the runner and the settings must outlive every
// config made here and every copy of it.
SharedGitConfig git_config(const Outside& outside) {
  return SharedGitConfig{.runner = outside.runner(), .settings = outside.setting()};
}

SharedGitConfig git_in_folder(const Outside& outside, const std::string& folder) {
  return git_in_folder(git_config(outside), folder);
}

// Works on a copy, so `room` keeps its own folder. The path is cleared first because an empty
// `folder` must mean the current directory, not the repository the room had.
SharedGitConfig git_in_folder(const SharedGitConfig& room, const std::string& folder) {
  SharedGitConfig config = room;
  config.repository_path.reset();
  if (!folder.empty()) config.repository_path = folder;
  return config;
}

// The order of the steps decides which error wins: argument check, current directory, dry run,
// then the runner. A dry run can therefore still fail on a refused argument or an unreadable
// directory, but it never touches the settings or the runner.
GitResult<process::Outcome> start_git(const SharedGitConfig& config, const std::vector<std::string>& args,
                                      const GitRunOptions& options) {
  if (options.check_arguments)
    if (auto allowed = check_git_arguments(args); !allowed)
      return std::unexpected(SharedGitError::command_failed(git_command_text(args), allowed.error().text()));
  using Folder = GitRunOptions::CurrentFolder;
  std::filesystem::path cwd;
  // With `always` the directory is read even if a repository is configured; the value is then
  // overwritten below and the read serves only to report an unreadable directory. With `inherited`
  // and no repository, `cwd` stays empty.
  const bool read = options.current_folder == Folder::always ||
                    (options.current_folder == Folder::when_used && !config.repository_path);
  if (read) {
    std::error_code ec;
    cwd = std::filesystem::current_path(ec);
    if (ec) return std::unexpected(SharedGitError::io(ec.message()));
  }
  if (config.repository_path) cwd = *config.repository_path;
  if (config.dry_run) return process::exited(0, "[DRY RUN] " + git_command_text(args));
  auto command = git_command(args, std::move(cwd), config.read_settings());
  // try_emplace leaves an existing entry alone, so this has to come after git_command: a
  // GIT_EDITOR given in the options cannot displace the one set there. Plain assignment would let
  // a caller undo the fixed environment.
  for (const auto& [name, value] : options.env) command.env_set.try_emplace(name, value);
  if (options.time_limit) command.timeout = *options.time_limit;
  if (options.output_limit) command.output_limit = *options.output_limit;
  if (options.input) command.input = *options.input;
  auto& runner = config.runner.get();
  auto outcome = runner.run(command);
  // Only a run that gave no outcome is an error here. A non-zero exit or a time-out travels on
  // inside the outcome for the caller to judge.
  if (!outcome)
    return std::unexpected(
        SharedGitError::command_failed(git_command_text(args), outcome.error().text(), ErrorKind::Unavailable));
  return std::move(*outcome);
}

GitResult<std::string> run_git(const SharedGitConfig& config, const std::vector<std::string>& args,
                               GitRunOptions options) {
  using Folder = GitRunOptions::CurrentFolder;
  // `inherited` is left as the caller set it; only the default is raised to `always`.
  if (options.current_folder == Folder::when_used) options.current_folder = Folder::always;
  HALVO_ASSIGN_OR_RETURN(auto outcome, start_git(config, args, options));
  // Returned before decoding and trimming, since this text is the command line and not something
  // git printed.
  if (config.dry_run) return std::move(outcome.out);
  // Tested before the exit status, so that a git ended at its limit is reported as TimedOut and
  // not as an ordinary ToolFailed.
  if (outcome.timed_out) {
    // Must pick the limit the same way start_git did, the caller's own or else the subcommand's,
    // or the message would name a wrong time. The count is in milliseconds: 1500 becomes 1.5 s.
    auto limit = options.time_limit.value_or(git_time_limit(args, config.read_settings())).count();
    return std::unexpected(SharedGitError::command_failed(
        git_command_text(args), fmt::format("timed out after {} s", json::display_f64(static_cast<double>(limit) / 1000)),
        ErrorKind::TimedOut));
  }
  if (!outcome.success())
    return std::unexpected(SharedGitError::command_failed(git_command_text(args), decode_lossy(outcome.err)));
  auto out = options.decoded ? decode_lossy(outcome.out) : std::move(outcome.out);
  if (options.trimmed) return std::string(trim_white_space(out));
  return out;
}

Result<process::Outcome> run_git_outcome(const SharedGitConfig& config, const std::vector<std::string>& args,
                                         GitRunOptions options) {
  // Set whatever the caller passed, so this path cannot be used without the check.
  options.check_arguments = true;
  auto outcome = start_git(config, args, options);
  // Passes on the bare detail, without the "Git command ... failed" wording that display() would
  // put around it.
  if (!outcome) return fail(std::move(outcome.error().detail));
  return std::move(*outcome);
}

namespace {

// A long option of a subcommand, also in the unambiguous abbreviations that
// git accepts ("--upload" for "--upload-pack").
bool is_long_option(std::string_view arg, std::string_view name) {
  if (!arg.starts_with("--") || arg.size() <= 2) return false;
  // Cuts off the dashes and any value: "--upload=x" has its "=" at 8, so 6 characters remain,
  // "upload". Any beginning of `name` matches, even one as short as "--e", which counts for both
  // "edit" and "exec".
  std::string_view given = arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
  return !given.empty() && name.starts_with(given);
}

// A cluster of short options ("-qu", "-ix") holding `letter`. Short options
// that take a value end the cluster with it, so this may also refuse a value
// that only looks like one: the safe side.
bool short_cluster_has(std::string_view arg, char letter) {
  return arg.size() >= 2 && arg[0] == '-' && arg[1] != '-' && arg.find(letter, 1) != std::string_view::npos;
}

// The subcommands the front end may run.
constexpr std::string_view kAllowedSubcommands[] = {
    "add",       "blame",    "branch",  "cat-file",    "checkout",     "cherry-pick", "clean",       "clone",
    "commit",    "config",   "count-objects", "describe", "diff",      "fetch",       "for-each-ref", "fsck",
    "gc",        "grep",     "init",    "log",         "ls-files",     "ls-remote",   "ls-tree",     "merge",
    "merge-base", "mv",      "name-rev", "notes",      "prune",        "pull",        "push",        "range-diff",
    "rebase",    "reflog",   "remote",  "reset",       "restore",      "rev-list",    "rev-parse",   "revert",
    "rm",        "shortlog", "show",    "show-branch", "show-ref",     "stash",       "status",      "switch",
    "symbolic-ref", "tag",   "var",     "verify-commit", "verify-tag", "version",     "whatchanged", "worktree",
};

// Changes ASCII letters only and so does not depend on the locale. A subsection is lowered too,
// which alters no answer because no table entry contains one.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The key of "key=value" (or the whole text).
std::string_view config_key(std::string_view assignment) { return assignment.substr(0, assignment.find('=')); }

// Options are judged as they are met, so --edit and --file are refused even beside --get. The
// remaining words are collected and looked at afterwards, because an option such as
// --rename-section decides how many of them are keys.
Status check_config_subcommand(const std::vector<std::string>& args, std::size_t first) {
  auto refuse = [](std::string_view a) { return fail(fmt::format("option not allowed: {}", text::quoted_start(a))); };
  bool reading = false, renaming = false;
  std::vector<std::string_view> words;
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") break;
    if (!a.empty() && a.front() == '-') {
      if (is_long_option(a, "edit") || is_long_option(a, "file") || short_cluster_has(a, 'e') ||
          short_cluster_has(a, 'f'))
        return refuse(a);
      if (a.starts_with("--get") || is_long_option(a, "list") || a == "-l") reading = true;
      if (a == "--rename-section") renaming = true;
      continue;
    }
    words.push_back(a);
  }
  if (words.empty()) return {};
  // The subcommand forms: "git config get|list|set|unset|rename-section|remove-section|edit ...".
  std::string_view action = words.front();
  if (action == "edit") return refuse("edit");
  if (reading || action == "get" || action == "list") return {};
  // Index of the first key among the words. "config core.editor vim" has it at 0, "config set
  // core.editor vim" at 1, after the action word.
  std::size_t key = 0;
  if (action == "set" || action == "unset" || action == "remove-section" || action == "rename-section") {
    key = 1;
    renaming = action == "rename-section";
  }
  // A rename has two names to check, the old and the new: "rename-section a b" looks at words 1
  // and 2, "--rename-section a b" at 0 and 1. Otherwise only the key is checked, never the value
  // after it.
  for (std::size_t i = key; i < words.size() && i <= key + (renaming ? 1 : 0); ++i)
    if (names_program_config(words[i]))
      return fail(fmt::format("configuration not allowed: {} names a program", text::quoted_start(words[i])));
  return {};
}

}  // namespace

bool names_program_config(std::string_view key) {
  std::string k = lower(key);
  auto dot = k.find('.');
  std::string section = k.substr(0, dot);
  // The section ends at the first dot and the name begins after the last, because a subsection may
  // itself hold dots: "remote.my.fork.url" gives "remote" and "url".
  std::string name = dot == std::string::npos ? std::string() : k.substr(k.rfind('.') + 1);
  // Sections whose entries are programs, command lines or further files.
  static constexpr std::string_view whole[] = {"alias", "include", "includeif", "filter", "pager", "credential",
                                               "difftool", "mergetool", "man", "browser", "gpg", "sendemail",
                                               "protocol", "uploadpack", "tar"};
  for (auto w : whole)
    if (section == w) return true;
  // Sections that hold such keys among others: a bare section name (renamed or removed as a whole) counts too.
  static constexpr std::string_view mixed[] = {"core", "diff", "merge", "remote", "submodule", "sequence",
                                               "init", "interactive", "web"};
  // Only the bare name counts for a mixed section: "core" is true here, while "core.autocrlf" goes
  // on to the finer tests and ends as false.
  if (dot == std::string::npos) {
    for (auto m : mixed)
      if (section == m) return true;
    return false;
  }
  static constexpr std::string_view exact[] = {
      "core.sshcommand", "core.editor",   "core.pager",         "core.fsmonitor",       "core.hookspath",
      "core.askpass",    "core.gitproxy", "core.alternaterefscommand", "sequence.editor", "diff.external",
      "init.templatedir", "interactive.difffilter", "web.browser"};
  for (auto e : exact)
    if (k == e) return true;
  static constexpr std::string_view named[] = {"textconv", "command", "cmd", "driver", "program", "uploadpack",
                                               "receivepack", "vcs", "update"};
  // First and last dot differ only if there is a subsection. "diff.x.textconv" has them at 4 and 6
  // and matches by its name; a two-part key is left to the exact list.
  if (k.rfind('.') != dot)  // a subsection: section.<sub>.name
    for (auto n : named)
      if (name == n) return true;
  return false;
}

Status check_git_arguments(const std::vector<std::string>& args) {
  auto refuse = [](std::string_view a) { return fail(fmt::format("option not allowed: {}", text::quoted_start(a))); };
  std::size_t i = 0;
  // Global options, before the subcommand.
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") return {};
    if (a.empty() || a.front() != '-') break;
    if (a.starts_with("-c") || a.starts_with("--exec-path") || a.starts_with("--config-env") ||
        a.starts_with("--upload-pack") || a.starts_with("--receive-pack") || a == "--help")
      return refuse(a);
    // These options take the next argument as their value, which must be stepped over or it would
    // pass for the subcommand: in "-C repo status" the loop goes from 0 to 2.
    if (a == "-C" || a == "--git-dir" || a == "--work-tree" || a == "--namespace" || a == "--super-prefix" ||
        a == "--list-cmds" || a == "--attr-source")
      ++i;
  }
  // `>=` and not `==`: a lone "-C" with no value leaves `i` one past the size.
  if (i >= args.size()) return {};
  std::string_view sub = args[i];
  if (std::find(std::begin(kAllowedSubcommands), std::end(kAllowedSubcommands), sub) == std::end(kAllowedSubcommands))
    return fail(fmt::format("subcommand not allowed: {}", text::quoted_start(sub)));
  if (sub == "config")
    if (auto ok = check_config_subcommand(args, i + 1); !ok) return ok;
  for (++i; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") break;
    // A commit or tag message is text, whatever it looks like ("--help").
    if ((sub == "commit" || sub == "tag") && (a == "-m" || a == "--message")) {
      // Skipping the message also keeps a message of "--" from ending the loop before the options
      // behind it are checked.
      ++i;
      continue;
    }
    if (is_long_option(a, "upload-pack") || is_long_option(a, "receive-pack") || a == "--help") return refuse(a);
    if ((sub == "push" || sub == "fetch-pack" || sub == "send-pack") && is_long_option(a, "exec")) return refuse(a);
    if ((sub == "clone" || sub == "ls-remote") && short_cluster_has(a, 'u')) return refuse(a);
    if ((sub == "clone" || sub == "init") && is_long_option(a, "template")) return refuse(a);
    if (sub == "rebase" && (is_long_option(a, "exec") || short_cluster_has(a, 'x'))) return refuse(a);
    if (sub == "grep" && (is_long_option(a, "open-files-in-pager") || short_cluster_has(a, 'O'))) return refuse(a);
    if (sub == "clone") {
      // -c key=value, -ckey=value, --config key=value, --config=key=value
      std::optional<std::string_view> assignment;
      if (a == "-c" || a == "--config" || (is_long_option(a, "config") && a.find('=') == std::string_view::npos)) {
        // `i` is not moved on, so the value is also examined as an argument of its own in the next
        // round.
        if (i + 1 < args.size()) assignment = args[i + 1];
      } else if (a.starts_with("--") && is_long_option(a, "config")) {
        // Cuts at the first "=" only: "--config=core.editor=vim" leaves "core.editor=vim", from
        // which config_key takes "core.editor".
        assignment = a.substr(a.find('=') + 1);
      } else if (a.size() > 2 && a[0] == '-' && a[1] != '-' && a.find('c') != std::string_view::npos) {
        // A cluster ending in c takes the next argument; "c" inside takes the rest.
        auto c = a.find('c');
        // "-ccore.editor=vim" has its first c at 1 and yields "core.editor=vim"; "-qc" ends in c
        // and takes the next argument.
        assignment = c + 1 < a.size() ? a.substr(c + 1) : (i + 1 < args.size() ? std::string_view(args[i + 1]) : "");
      }
      if (assignment && names_program_config(config_key(*assignment)))
        return fail(fmt::format("configuration not allowed: {} names a program",
                                text::quoted_start(config_key(*assignment))));
    }
  }
  return {};
}

}  // namespace halvo::git
