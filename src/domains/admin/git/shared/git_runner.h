#pragma once
// The one door through which the git tools start `git`, and its two
// readings. start_git starts git with a list of arguments in the configured
// repository (or the current directory) and answers the finished run; its
// variants are options of that one call (GitRunOptions): the argument check
// for command lines from outside, extra environment, another time limit or
// output cap, the current folder read or left unread. Rooms use the two
// readings built on it:
//   run_git: a run of git, a change or any run whose output is wanted as it
//     comes: the output, or git's refusal (GitRefusal);
//   ask_git (repository_facts.h): a question, one of the repository facts:
//     its value read from the output, or git's refusal.
// A refusal is an Error with a kind and git's words; where git ran, the
// finished run stays with it, from which a room words its own text. With
// dry_run set nothing runs and the command line is the answer.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Why a run of git did not succeed: an Error with a kind and git's words,
// the arguments of the run, and the finished run where git ran. The kinds:
//   ToolFailed: git exited with another code than 0; the words are its
//     standard error, decoded;
//   TimedOut: git was ended at its time limit ("timed out after N s");
//   InvalidArgument: the argument check refused the command line before
//     anything ran (its refusal);
//   Io: the current directory could not be read (the system's text);
//   Unavailable: git could not be started (the runner's text).
// The finished run is there for the first two. A room that words git's
// failure its own way takes the pieces (the branch and tag tools, the
// cleanup); passed on as an Error it keeps its kind and says display().
// An Error alone would not do: the rooms word a failed run from both of its
// outputs and its exit, which no one text holds.
struct GitRefusal {
  Error error;
  std::vector<std::string> args;
  std::optional<process::Outcome> run;

  ErrorKind kind() const { return error.kind(); }
  const std::string& text() const { return error.text(); }
  bool timed_out() const { return error.is(ErrorKind::TimedOut); }
  // git ran to its end and exited with another code than 0: its answer,
  // for callers that judge git's exit code themselves.
  bool exited() const { return run && !run->timed_out; }
  // The command line as the texts about a run show it: "git ARGS".
  std::string command() const;
  // The shared tools' words: "Git command 'COMMAND' failed: WORDS", or "IO
  // error: WORDS" for kind Io.
  std::string display() const;
  // The display text with the kind.
  operator Error() const { return Error(kind(), display()); }  // NOLINT(google-explicit-constructor)
};

template <class T>
using GitAnswer = std::expected<T, GitRefusal>;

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
  // configured (when_used: a configured folder needs no current one), also
  // when one is (always), or never (inherited: the child inherits it
  // unread).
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

// The options most runs of the rooms take: the command line checked, the
// output the bytes git wrote (neither decoded nor trimmed).
inline const GitRunOptions kAsWritten{.check_arguments = true, .trimmed = false, .decoded = false};

// The one function that starts git: the child as git_command describes it,
// with the configured settings, through the configured runner. Answers the
// finished run whatever its exit code (a git ended at its time limit says
// timed_out), or an error that git did not run: kind InvalidArgument (the
// refusal) when the argument check refuses, Io (the system's text) when the
// current directory cannot be read, Unavailable (the runner's text) when git
// could not be started. In dry-run mode nothing starts and the outcome is an
// exit 0 whose standard output is "[DRY RUN] git ARGS". Rooms read its run
// through run_git or ask_git.
Result<process::Outcome> start_git(const SharedGitConfig& config, const std::vector<std::string>& args,
                                   const GitRunOptions& options = {});

// start_git's run read: its standard output (decoded and trimmed unless the
// options say otherwise) when git exited with 0; else the refusal (see
// GitRefusal): ToolFailed for another exit code, TimedOut ("timed out after
// N s", the limit the run had) for a git ended at its time limit, and
// start_git's error where git did not run. A dry run answers its command
// line as it is.
GitAnswer<std::string> run_git(const SharedGitConfig& config, const std::vector<std::string>& args,
                               const GitRunOptions& options = {});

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
