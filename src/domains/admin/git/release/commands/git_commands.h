#pragma once
// The git commands of the release screen: status, branch, history, commit,
// tag, push (their rows are in release/commands.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/release/models/commit_config.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

Result<std::string> get_git_status(const Outside& outside);
Result<std::string> get_current_branch(const Outside& outside);
Result<std::string> release_is_git_repository(const Outside& outside);
Result<std::string> get_commit_history(const Outside& outside, std::optional<std::uint64_t> limit,
                                       std::optional<std::string> since);
// The commands below run nothing: the release screen shows these fixed values.
Result<std::string> get_ahead_behind_counts();
Result<std::string> get_last_commit();
Result<std::string> get_git_diff();
Result<std::string> extract_commit_hash();
Result<std::string> create_commit(const Outside& outside, std::string message, std::vector<std::string> files,
                                  CommitConfig config);
Result<std::string> create_tag(const Outside& outside, std::string name, std::optional<std::string> message,
                               std::optional<std::string> hash);
Result<std::string> push_to_remote(const Outside& outside, std::optional<std::string> branch, bool tags);

}  // namespace halvo::release
