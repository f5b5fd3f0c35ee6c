#pragma once
// The branch operations behind the branch commands: listing, creating a typed
// branch, switching, merging into main, deleting and committing everything.
// A refusal the user can act on is a MessageResponse with success false;
// every other failure is an error of branch_error.
#include <string>
#include <vector>

#include "domains/admin/git/branch/core/repository.h"
#include "platform/clipboard/clipboard.h"
#include "support/json/envelope.h"

namespace halvo::branch {

using Answer = BranchResult<json::MessageResponse>;

Answer create_typed_branch(const git::SharedGitConfig& repo, const std::string& key, const std::string& description, bool create_and_switch,
                           clipboard::Clipboard& clipboard);
Answer switch_to_branch(const git::SharedGitConfig& repo, const std::string& target, bool stash_changes_first);
// Without force, a branch whose commits HEAD and its upstream do not hold is refused.
Answer delete_branch_everywhere(const git::SharedGitConfig& repo, const std::string& name, bool force, bool delete_remote);
Answer merge_branch_into_main(const git::SharedGitConfig& repo, const std::string& name);
BranchResult<std::vector<BranchInfo>> list_branches(const git::SharedGitConfig& repo);
Answer commit_all_changes(const git::SharedGitConfig& repo, const std::string& message);

// "^[a-z0-9]+(-[a-z0-9]+)*$"
bool is_kebab_description(std::string_view description);

}  // namespace halvo::branch
