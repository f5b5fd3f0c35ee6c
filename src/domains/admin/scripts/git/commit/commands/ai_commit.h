#pragma once
// A commit whose message the AI commit analysis writes: the files are staged,
// their staged diff analysed, and the message committed. git runs in the root
// of the repository around the working folder, where the listed paths resolve.
#include <string>
#include <vector>

#include "domains/admin/scripts/git/commit/ai/ai_commit_service.h"
#include "domains/admin/scripts/git/release/models/git_records.h"
#include "support/result.h"

namespace halvo::commit {

// "=== path\n" + staged diff + "\n" for each path whose diff git could make.
Result<std::string> staged_diff_text(const std::vector<std::string>& files, const std::string& root);

Result<release::GitOperationResult> create_commit_with_ai(const std::vector<std::string>& files,
                                                          const AiServiceConfig& ai);

}  // namespace halvo::commit
