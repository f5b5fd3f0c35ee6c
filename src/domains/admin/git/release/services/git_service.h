#pragma once
// The release tools' view of the developed repository: the status record,
// the current branch, whether a folder is a repository, the commit log and
// the project folder. Every call starts git anew (through the shared git
// runner, git::run_git and git::ask_git, with the room's runner and
// settings: git::git_config, git::git_in_folder) and keeps nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/release/models/git_records.h"
#include "domains/admin/git/shared/git_runner.h"
#include "platform/process/process.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// Standard output and standard error as text (invalid UTF-8 replaced).
std::string out_text(const process::Outcome& o);
std::string err_text(const process::Outcome& o);

// Whether `git rev-parse --git-dir` succeeds in `folder`; never fails.
bool git_dir_present(const Outside& outside, const std::string& folder);
// The trimmed output of `git branch --show-current` in `folder`; a non-zero
// exit fails with "Failed to get current branch".
Result<std::string> get_current_branch_name(const Outside& outside, const std::string& folder);
// The commits of the log as git's pretty format kCommitFieldsFormat writes
// them: hash, subject, author and date, each ended by a NUL, so that a "|" or
// any other character of a subject or a name stays in its field.
inline constexpr std::string_view kCommitFieldsFormat = "%H%x00%s%x00%an%x00%ad%x00";
std::vector<CommitInfo> commits_from_fields(std::string_view out);

// The commits after `from` up to `to` (git's FROM..TO), both revisions git
// resolves, such as "refs/tags/v1.2.0" and "HEAD".
struct CommitRange {
  std::string from;
  std::string to = "HEAD";
};

// The text of a git run that did not succeed: the time limit's text for one
// ended at it ("Git command 'git ARGS' failed: timed out after N s"), else
// git's standard error as it wrote it.
std::string failed_run_text(const git::SharedGitConfig& git, const std::vector<std::string>& args,
                            const process::Outcome& run);

// A history run (`git log` with `args`) in the current directory: its
// standard output; none when there is no history to read (no repository that
// git finds from the current directory, or one whose HEAD has no commit yet:
// git::history_state, asked before the log, which does not run where there
// is no repository); else fails with the failure's text: git's own standard
// error as it wrote it (a repository git refuses, such as one of another
// user, or a configuration it cannot read), the time limit's text for a run
// ended at it, the argument check's refusal, or the runner's text.
Result<std::optional<std::string>> read_history(const Outside& outside, const std::vector<std::string>& args);

// The commit log of the current directory's repository, newest first: the
// whole history, the commits of `range`, at most `limit`, since `since`
// (git's --since, passed as given). No history to read gives an empty list;
// a run git refuses fails with read_history's text.
Result<std::vector<CommitInfo>> read_commit_log(const Outside& outside, std::optional<std::uint64_t> limit,
                                                std::optional<std::string> since,
                                                const std::optional<CommitRange>& range = std::nullopt);

// The tag a version names in the current directory's repository: the tag of
// that name, else the tag "v" + version, as its full reference
// ("refs/tags/v1.2.0"); none when neither exists (a date, a version not yet
// released) or the text cannot be a tag name.
std::optional<std::string> version_tag_ref(const Outside& outside, const std::string& version);
// The repository status from the repository git finds from the current
// directory (git::find_git_root): where git names none, its text is the
// failure.
// Ahead and behind are 0 where git cannot count them (no branch of that name
// on origin), and each is 0 where git's piece for it is no count.
Result<GitStatus> get_repository_status(const Outside& outside);

// The folder the release commits in: the current directory, or its parent
// when the current directory's path ends with "src-vessa". Fails with the
// system's text or "Cannot get parent directory".
Result<std::filesystem::path> project_folder();

// `git rev-parse HEAD` in the project folder: the hash when it is 40
// hexadecimal digits.
std::optional<std::string> get_head_commit_hash(const Outside& outside);
// The first line of `text` that is exactly 40 hexadecimal digits.
std::optional<std::string> find_full_commit_hash(std::string_view text);

// Today's date in UTC, "%Y-%m-%d".
std::string today_string(const time::Clock& clock);

}  // namespace halvo::release
