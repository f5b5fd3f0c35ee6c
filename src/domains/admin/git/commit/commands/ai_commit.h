#pragma once
// A commit whose message the AI commit analysis writes: the files are staged,
// their staged diff analysed, and the message committed. git runs in the root
// of the repository around the working folder, where the listed paths resolve,
// through the Outside's runner; the analysis asks through its HTTP client.
#include <string>
#include <vector>

#include "domains/admin/git/commit/ai/ai_commit_service.h"
#include "domains/admin/git/release/models/git_records.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::commit {

// "=== path\n" + staged diff + "\n" for each path whose diff git could make.
Result<std::string> staged_diff_text(const std::vector<std::string>& files, const git::SharedGitConfig& root);

Result<release::GitOperationResult> create_commit_with_ai(const std::vector<std::string>& files,
                                                          const AiServiceConfig& ai, const Outside& outside);

}  // namespace halvo::commit
