#pragma once
// The one door through which the git tools start `git`: start_git, with a
// list of arguments in the configured repository (or the current directory).
// Its variants are options of that one call (GitRunOptions): the argument
// check for command lines from outside, extra environment, another time limit
// or output cap, the current folder left unread; the readings of its run are
// the thin names below it: run_git (the trimmed or untrimmed standard output,
// or a SharedGitError) and run_git_outcome (the finished run whatever its
// exit). With dry_run set nothing runs and the command line is the answer.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/shared/not_a_repository.h"
#include "platform/process/process.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}

namespace halvo::git {

// Where and how git runs: the repository, a dry run, and what the room was
// built with, the runner that starts the child and the settings it reads
// (the time limits, GIT_DIR and the configuration git passes down through
// the environment). Rooms fill both from their Outside (git_config).
struct SharedGitConfig {
  std::optional<std::string> repository_path;  // absent: the current directory
  bool dry_run = false;
  // Handed in, never defaulted: a config is made from the room's Outside.
  std::reference_wrapper<process::Runner> runner;
  std::reference_wrapper<const env::Settings> settings;

  // The settings git's run reads: the room's.
  const env::Settings& read_settings() const { return settings.get(); }
};

// A failed run of the shared runner: its kind (one of the project's own) and
// the pieces of its text, which a room may word its own way (the tag tools
// do). Passed on as an Error it keeps its kind and says display().
struct SharedGitError {
  // NotFound (no repository: not_a_repository.h, the only NotFound it
  // carries); ToolFailed (git ran and failed); TimedOut (git was ended at its
  // time limit); Unavailable (git could not be started); Io; InvalidData
  ErrorKind kind;
  std::string command;  // ToolFailed, TimedOut, Unavailable
  std::string detail;   // the cause; Io, InvalidData: the text

  static SharedGitError not_a_repository() { return {kNotARepositoryKind, {}, {}}; }
  static SharedGitError command_failed(std::string command, std::string detail,
                                       ErrorKind kind = ErrorKind::ToolFailed) {
    return {kind, std::move(command), std::move(detail)};
  }
  static SharedGitError io(std::string text) { return {ErrorKind::Io, {}, std::move(text)}; }
  static SharedGitError parse(std::string text) { return {ErrorKind::InvalidData, {}, std::move(text)}; }

  bool timed_out() const { return kind == ErrorKind::TimedOut; }
  // "Not a Git repository", "Git command 'C' failed: D", "IO error: T", "Parse error: T"
  std::string display() const;
  // The display text with the kind.
  operator Error() const { return Error(kind, display()); }  // NOLINT(google-explicit-constructor)
};

template <class T>
using GitResult = std::expected<T, SharedGitError>;

// The settings of a run of git in the current directory with what the room
// was built with: its runner and its settings.
SharedGitConfig git_config(const Outside& outside);
// The same in `folder`; an empty folder is the current directory.
SharedGitConfig git_in_folder(const Outside& outside, const std::string& folder);
// The same with the runner, the settings and the dry run of `room`.
SharedGitConfig git_in_folder(const SharedGitConfig& room, const std::string& folder);

// What a run asks for beyond the repository settings; the defaults are those
// of every git run.
struct GitRunOptions {
  // Refuse, before anything runs, what check_git_arguments refuses.
  bool check_arguments = false;
  // run_git: the standard output trimmed at both ends; false: as git wrote
  // it, for line-oriented output whose lines may begin with a blank ("status
  // --porcelain" writes " M path" for a file changed only in the working
  // tree), which trimming the whole text would cut from the first line.
  bool trimmed = true;
  // run_git: the standard output decoded as UTF-8 (an invalid byte replaced);
  // false: the bytes git wrote, for listings of names (-z), which are bytes.
  bool decoded = true;
  // Whether the current directory is read before git starts, so that one
  // that cannot be read is an error (kind Io): only when no folder is
  // configured (when_used), also when one is (always), or never (inherited:
  // the child inherits it unread).
  enum class CurrentFolder { when_used, always, inherited };
  CurrentFolder current_folder = CurrentFolder::when_used;
  // Environment entries beside those every git child gets (git_process.h),
  // never replacing one of those: no prompt, no editor, the pinned output.
  std::map<std::string, std::string> env;
  // Instead of the time limit the subcommand gets (git_time_limit).
  std::optional<std::chrono::milliseconds> time_limit;
  // Instead of the runner's cap on each output stream.
  std::optional<std::size_t> output_limit;
  // What git reads on its standard input (a list of paths for
  // --pathspec-from-file=-); none: an empty input.
  std::optional<std::string> input;
};

// The one function that starts git: the child as git_command describes it,
// with the configured settings, through the configured runner. Answers the
// finished run whatever its exit code (a git ended at its time limit says
// timed_out), or an error: kind Io with the system's text when the current
// directory cannot be read, Unavailable (detail: the runner's text) when git
// could not be started, a command failure (detail: the refusal) when the
// argument check refuses. In dry-run mode nothing starts and the outcome is an exit
// 0 whose standard output is "[DRY RUN] git ARGS".
GitResult<process::Outcome> start_git(const SharedGitConfig& config, const std::vector<std::string>& args,
                                      const GitRunOptions& options = {});

// start_git's run as text: the decoded standard output (trimmed unless the
// options say otherwise), or a command failure for a git that exited with
// another code than 0 (ToolFailed, detail: its decoded standard error) or was
// ended at its time limit (TimedOut, detail: "timed out after N s"). A dry run
// answers its command line as it is. The current directory is read first
// even where a folder is configured (when_used counts as always).
GitResult<std::string> run_git(const SharedGitConfig& config, const std::vector<std::string>& args,
                               GitRunOptions options = {});

// start_git's run with the argument check, for callers that judge git's exit
// themselves: the finished process (exit status, both outputs as bytes)
// whatever its exit code. Fails with start_git's detail only: the runner's
// text, the system's text for an unreadable current directory, or the
// argument check's refusal.
Result<process::Outcome> run_git_outcome(const SharedGitConfig& config, const std::vector<std::string>& args,
                                         GitRunOptions options = {});

// The check of a git command line the front end gives: only the subcommands
// of a list of allowed ones run ("subcommand not allowed: NAME"), and none of
// the options that make git run another program ("option not allowed: ARG"):
//   before the subcommand: -c, --config-env, --exec-path;
//   anywhere: --upload-pack, --receive-pack (and their abbreviations), --help;
//   push, fetch-pack, send-pack: --exec; clone, ls-remote: -u;
//   clone, init: --template; clone: -c/--config with a key that names a program;
//   rebase: --exec, -x; grep: --open-files-in-pager, -O;
//   config: --edit/-e, --file/-f, and any write of a key that names a program
//   (see names_program_config).
// Arguments after "--" are paths and are not looked at, nor is the message
// after -m or --message of commit and tag.
Status check_git_arguments(const std::vector<std::string>& args);

// True for a configuration key (or a bare section name) whose value git runs
// as a program or which brings such values in: alias.*, include*, core.editor,
// core.pager, core.sshCommand, core.fsmonitor, core.hooksPath, filter.*,
// diff.*.textconv, *.cmd, credential.*, gpg.*, and the like. Case as git
// compares it (section and key names without case).
bool names_program_config(std::string_view key);

}  // namespace halvo::git
