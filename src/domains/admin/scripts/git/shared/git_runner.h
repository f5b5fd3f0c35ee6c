#pragma once
// The shared git runner: runs `git` with a list of arguments in the
// configured repository (or the current directory) and answers its trimmed
// standard output, or a SharedGitError. With dry_run set it answers the
// command line instead of running anything.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::git {

struct SharedGitConfig {
  std::optional<std::string> repository_path;  // absent: the current directory
  bool dry_run = false;
  process::Runner* runner = nullptr;  // null: the system's runner
};

// A failed run of the shared runner: its kind (one of the project's own) and
// the pieces of its text, which a room may word its own way (the tag tools
// do). Passed on as an Error it keeps its kind and says display().
struct SharedGitError {
  // NotARepository; ToolFailed (git ran and failed); TimedOut (git was ended
  // at its time limit); Unavailable (git could not be started); Io; InvalidData
  ErrorKind kind;
  std::string command;  // ToolFailed, TimedOut, Unavailable
  std::string detail;   // the cause; Io, InvalidData: the text

  static SharedGitError not_a_repository() { return {ErrorKind::NotARepository, {}, {}}; }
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

GitResult<std::string> run_git(const SharedGitConfig& config, const std::vector<std::string>& args);
// The same run, answering the decoded standard output as git wrote it. For
// line-oriented output whose lines may begin with a blank ("status
// --porcelain" writes " M path" for a file changed only in the working tree),
// which trimming the whole text would cut from the first line.
GitResult<std::string> run_git_untrimmed(const SharedGitConfig& config, const std::vector<std::string>& args);

// The same run for callers that judge git's exit themselves: the finished
// process (exit status, both outputs as bytes) whatever its exit code. Fails
// only when git could not be started (the runner's text), when the current
// directory cannot be read, or when check_git_arguments refuses an argument.
// A git ended at its time limit says timed_out. In dry-run mode the outcome
// holds the command line.
Result<process::Outcome> run_git_outcome(const SharedGitConfig& config, const std::vector<std::string>& args);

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
