#pragma once
// The release's own git actions: staging and committing in the project
// folder, tagging and pushing from the current directory. Each answers the
// finished git run as a GitOperationResult (a name refused before git runs
// is a failed result too); an error means git could not be started.
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/release/models/git_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// What a commit stages when it is given no paths: everything in the project
// folder ("git add ."), or only changes to tracked files ("git add -u").
enum class StageWhenEmpty { everything, tracked };

// Stages `files` (or as `when_empty` says), then commits with `message`.
// Staging that git refuses fails with "Failed to add all changes to
// staging: " or "Failed to add files to staging: " and git's standard error;
// the commit's own refusal is a failed result.
Result<GitOperationResult> commit_changes(const Outside& outside, const std::string& message, const std::vector<std::string>& files,
                                          StageWhenEmpty when_empty);

// git tag [-m MESSAGE] -- NAME [COMMIT]
Result<GitOperationResult> tag_commit(const Outside& outside, const std::string& name, const std::optional<std::string>& message,
                                      const std::optional<std::string>& commit_hash);

// git push [--tags] -- origin [BRANCH]
Result<GitOperationResult> push_branch(const Outside& outside, const std::optional<std::string>& branch, bool tags);

}  // namespace halvo::release
