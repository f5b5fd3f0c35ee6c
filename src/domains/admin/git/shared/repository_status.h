#pragma once
// The status of a repository as the git tools answer it, built in one place:
// the current branch, the changes and untracked files of `git status
// --porcelain` (status_lines_fact), how far the branch is ahead of and
// behind its namesake on origin, and the last commit. The admin screens and
// the release tools each keep their own commit record (their JSON differs
// there and in the record's name), so the status is a template over it and
// each side names its own record with the fields listed here.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "domains/admin/git/shared/repository_facts.h"
#include "support/json/json.h"

namespace halvo::git {

template <class Commit>
struct RepositoryStatus {
  std::string current_branch;
  bool is_clean = true;  // no change and no untracked file
  std::vector<std::string> uncommitted_changes;
  std::vector<std::string> untracked_files;
  std::uint64_t ahead_count = 0;
  std::uint64_t behind_count = 0;
  std::optional<Commit> last_commit;
};

// The commits only the branch has and those only origin's namesake has.
struct AheadBehind {
  std::uint64_t ahead = 0;
  std::uint64_t behind = 0;
};

template <class Commit>
RepositoryStatus<Commit> build_repository_status(std::string current_branch, StatusLines lines, AheadBehind counts,
                                                 std::optional<Commit> last_commit) {
  RepositoryStatus<Commit> status;
  status.current_branch = std::move(current_branch);
  status.uncommitted_changes = std::move(lines.changes);
  status.untracked_files = std::move(lines.untracked);
  status.is_clean = status.uncommitted_changes.empty() && status.untracked_files.empty();
  status.ahead_count = counts.ahead;
  status.behind_count = counts.behind;
  status.last_commit = std::move(last_commit);
  return status;
}

// The JSON fields of a status record, in the order both records write them.
template <class Commit>
constexpr auto repository_status_fields() {
  using C = RepositoryStatus<Commit>;
  return std::make_tuple(HALVO_FIELDS(current_branch, is_clean, uncommitted_changes, untracked_files, ahead_count,
                                      behind_count, last_commit));
}

}  // namespace halvo::git
