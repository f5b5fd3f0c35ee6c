/*
 * Carries out the branch commands as sequences of repository steps, checking names and state
 * before anything is changed. Most operations first read the branch status and decide from it
 * whether to refuse, fail or go on. A step that fails ends the operation at once with its error,
 * and steps already done are not rolled back here. User-facing texts are put together here, while
 * the git calls stay in the repository layer.
 */
#include "domains/admin/git/branch/core/branch_operations.h"

#include <algorithm>

#include "domains/admin/git/shared/ref_names.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::branch {
namespace {

using json::MessageResponse;

// Names from the front end pass git's reference rules before they reach the repository.
BranchResult<void> check_name(const std::string& name) {
  // HEAD is refused separately because git gives that name to the current checkout.
  if (!git::is_valid_ref_name(name) || name == "HEAD")
    return std::unexpected(branch_error::invalid_name(name));
  return {};
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Accepts "fix-login-2"; "fix--login" fails at the second hyphen, "Fix" at its capital, and an
// empty text or a hyphen at either end on the first line.
bool is_kebab_description(std::string_view d) {
  if (d.empty() || d.front() == '-' || d.back() == '-') return false;
  char previous = 0;
  for (char c : d) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word && c != '-') return false;
    if (c == '-' && previous == '-') return false;
    previous = c;
  }
  return true;
}

Answer create_typed_branch(const git::SharedGitConfig& repo, const std::string& key, const std::string& description, bool create_and_switch,
                           clipboard::Clipboard& clipboard) {
  if (!is_kebab_description(description)) return MessageResponse::refused("Ungültige kebab-case-Beschreibung");
  // The key is joined unchecked, so the check below covers the whole name: "feature" and
  // "login-form" give "feature/login-form".
  const std::string name = key + "/" + description;
  HALVO_TRY(check_name(name));
  HALVO_ASSIGN_OR_RETURN(auto status, read_branch_status(repo));
  if (contains(status.local_branches, name))
    return std::unexpected(branch_error::already_exists(name));
  // Uncommitted changes stop the creation even when no switch was asked for.
  if (status.has_uncommitted_changes) return std::unexpected(branch_error::uncommitted_changes());
  HALVO_TRY(create_branch_at_head(repo, name));
  if (create_and_switch)
    HALVO_TRY(checkout_branch(repo, name));
  // The branch exists by now, so a failed copy only drops the suffix from the message.
  const bool copied = clipboard.copy(name);
  std::string message = "Branch '" + name + (create_and_switch ? "' erstellt und gewechselt!" : "' erstellt!");
  if (copied) message += " (In Zwischenablage kopiert)";
  return MessageResponse::ok(std::move(message));
}

Answer switch_to_branch(const git::SharedGitConfig& repo, const std::string& target, bool stash_changes_first) {
  HALVO_ASSIGN_OR_RETURN(auto status, read_branch_status(repo));
  if (target == status.current_branch) return MessageResponse::refused("Du bist bereits auf diesem Branch");
  HALVO_TRY(check_name(target));
  // Refused before the changes are stashed, so a refusal leaves them in place.
  if (contains(status.local_branches, target))
    HALVO_TRY(ensure_not_checked_out_elsewhere(repo, target));
  // Untracked files count as uncommitted too. If they are the only changes, the stash makes no
  // entry and stash_changes returns an error, so the switch does not happen. A stash that was made
  // is not reapplied after the switch.
  if (status.has_uncommitted_changes) {
    if (!stash_changes_first) return std::unexpected(branch_error::uncommitted_changes());
    HALVO_TRY(stash_changes(repo));
  }
  // A local branch is checked out (its failure, such as files in the way, is
  // the answer); otherwise origin's branch of that name becomes a local one.
  if (contains(status.local_branches, target)) {
    HALVO_TRY(checkout_branch(repo, target));
    return MessageResponse::ok("Zu Branch '" + target + "' gewechselt!");
  }
  // Starts from origin's branch as last fetched, since nothing is fetched here, and also checks
  // the new branch out.
  HALVO_TRY(create_tracking_branch(repo, target));
  return MessageResponse::ok("Zu Remote-Branch '" + target + "' gewechselt!");
}

Answer delete_branch_everywhere(const git::SharedGitConfig& repo, const std::string& name, bool force, bool delete_remote) {
  HALVO_ASSIGN_OR_RETURN(auto status, read_branch_status(repo));
  if (name == status.current_branch)
    return std::unexpected(branch_error::cannot_delete_current(name));
  HALVO_TRY(check_name(name));
  // A branch that does not exist counts as merged and fails at the deletion below, with git's own
  // message.
  if (!force) {
    HALVO_ASSIGN_OR_RETURN(auto merged, branch_is_merged(repo, name));
    if (!merged)
      return MessageResponse::refused("Branch '" + text::quoted_start(name) +
                                      "' ist nicht gemergt: Löschen nur mit force (die Commits gingen sonst verloren)");
  }
  // The deletion is a forced one (git branch -D), so the merge check above is the only thing that
  // protects unmerged commits.
  HALVO_TRY(delete_local_branch(repo, name));
  std::string message = "Lokaler Branch '" + name + "' gelöscht!";
  if (delete_remote) {
    // The local branch is already gone, so a remote failure is reported in the text and the answer
    // stays a success.
    if (delete_remote_branch(repo, name))
      message += " Remote-Branch '" + name + "' gelöscht!";
    else
      message += " (Remote konnte nicht gelöscht werden)";
  }
  return MessageResponse::ok(std::move(message));
}

Answer merge_branch_into_main(const git::SharedGitConfig& repo, const std::string& name) {
  HALVO_TRY(check_name(name));
  HALVO_ASSIGN_OR_RETURN(auto status, read_branch_status(repo));
  if (status.has_uncommitted_changes) return std::unexpected(branch_error::uncommitted_changes());
  // Both merges below go into whatever is checked out, so main has to come first. The user stays
  // on main afterwards, also when a later step refuses or fails.
  HALVO_TRY(checkout_branch(repo, "main"));
  // Compares with origin/main as last fetched, because the fetch comes in the next step. Without a
  // known origin/main the list is empty and the merge goes on.
  HALVO_ASSIGN_OR_RETURN(auto unmerged, list_unmerged_main_commits(repo));
  if (!text::trim(unmerged).empty())
    return MessageResponse::refused("Dein lokaler main enthält ungemergte Commits: " + unmerged);
  // Brings main up to origin's state before the branch is merged on top; a conflict here ends the
  // operation.
  HALVO_TRY(update_main_from_origin(repo));
  HALVO_ASSIGN_OR_RETURN(auto merged, merge_into_current(repo, name));
  if (merged == MergeOutcome::UpToDate)
    return MessageResponse::ok("Branch '" + name + "' ist bereits in main enthalten");
  return MessageResponse::ok("Branch '" + name + "' erfolgreich in main gemergt!");
}

// Lists local branches only. As the names come from the full status, a detached HEAD gives an
// error, not a list.
BranchResult<std::vector<BranchInfo>> list_branches(const git::SharedGitConfig& repo) {
  HALVO_ASSIGN_OR_RETURN(auto status, read_branch_status(repo));
  std::vector<BranchInfo> out;
  for (const auto& name : status.local_branches)
    out.push_back(BranchInfo{name, false, name == status.current_branch, false});
  return out;
}

Answer commit_all_changes(const git::SharedGitConfig& repo, const std::string& message) {
  // Trimming serves only this check; the message is committed as it was typed.
  if (text::trim(message).empty()) return MessageResponse::refused("Commit-Nachricht leer!");
  HALVO_TRY(stage_all_changes(repo));
  // If the commit fails, for example in a hook, the changes stay staged.
  HALVO_TRY(commit_index(repo, message));
  return MessageResponse::ok("Manueller Commit erfolgreich!");
}

}  // namespace halvo::branch
