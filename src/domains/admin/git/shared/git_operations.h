#pragma once
// Repository queries of the admin screens: a short sequence of git runs
// through run_git or ask_git each. Values read from git are the runner's
// trimmed output; a git that fails is its refusal in the shared tools' words
// (GitRefusal::display). Nothing is fetched, so ahead and behind compare with
// the remote-tracking branch as last fetched. Each run reads the current
// directory first, also where a folder is configured, so that one that cannot
// be read is an error (kind Io) before anything runs.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/repository_status.h"
#include "support/json/json.h"

namespace halvo::time {
class Clock;
}

namespace halvo::git {

struct LastCommitInfo {
  std::string hash;
  std::string author;
  std::string email;
  std::string message;
  std::string date;
};

struct RepositoryInfo {
  std::string path;
  std::optional<std::string> remote_url;
  std::string current_branch;
  bool is_git_repository = true;
  std::string last_updated;
};

using GitRepositoryStatus = RepositoryStatus<LastCommitInfo>;

bool is_git_repository_at(const SharedGitConfig& config);
// (ahead, behind) of the current branch against its namesake on origin.
Result<std::pair<std::uint64_t, std::uint64_t>> ahead_behind_counts(const SharedGitConfig& config);
Result<LastCommitInfo> last_commit_info(const SharedGitConfig& config);
// last_updated: the clock's time.
Result<RepositoryInfo> repository_info(const SharedGitConfig& config, const time::Clock& clock);
Result<GitRepositoryStatus> comprehensive_status(const SharedGitConfig& config);
// Whether `git ls-remote --exit-code URL` succeeds. A URL that would read as
// an option (leading "-") answers false without running git.
// A remote that does not answer within git's network time limit is an error,
// not a "no".
Result<bool> test_remote_url(const SharedGitConfig& config, const std::string& url);
// Whether `git rev-parse --git-dir` succeeds in `path`, with the runner and
// the settings of `room` (its folder and dry run aside).
bool validate_repository_path(const SharedGitConfig& room, const std::string& path);

// Unsigned decimal of at most `max` (the 64-bit range unless given): digits
// with one optional leading "+". Errors "invalid digit found in string",
// "number too large to fit in target type", "cannot parse integer from empty
// string".
Result<std::uint64_t> parse_count(std::string_view text, std::uint64_t max = UINT64_MAX);

}  // namespace halvo::git

HALVO_JSON_EXTERN_RECORD_OF(halvo::git, LastCommitInfo, HALVO_FIELDS(hash, author, email, message, date));

HALVO_JSON_EXTERN_RECORD_OF(halvo::git, RepositoryInfo,
                            HALVO_FIELDS(path, remote_url, current_branch, is_git_repository, last_updated));

template <>
struct halvo::json::Record<halvo::git::GitRepositoryStatus> {
  static constexpr std::string_view name = "GitRepositoryStatus";
  static constexpr auto fields = halvo::git::repository_status_fields<halvo::git::LastCommitInfo>();
};
HALVO_JSON_EXTERN_RECORD(halvo::git::GitRepositoryStatus);
