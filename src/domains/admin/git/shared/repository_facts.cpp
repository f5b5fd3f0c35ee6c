/*
 * Pairs git argument lists with the functions that read their output, and builds on those pairs
 * the few answers that need a decision. A fact does nothing until ask_git runs it, so the readers
 * at the top see the output of a git that succeeded. The functions that take a config do run git,
 * and tell a git that never ran from one that ran and refused by whether the error carries a run.
 * Status listings are first cut into entries, then sorted into changes and untracked names.
 */
#include "domains/admin/git/shared/repository_facts.h"

#include "domains/admin/git/shared/git_operations.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_process.h"
#include "platform/env/settings.h"
#include "platform/process/tool_output.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::git {
namespace {

std::string as_text(std::string_view out) { return std::string(out); }

std::vector<std::string> as_names(std::string_view out) {
  std::vector<std::string> names;
  for (auto line : text::lines(out))
    if (auto name = trim_white_space(line); !name.empty()) names.emplace_back(name);
  return names;
}

LeftRightCounts as_counts(std::string_view out) { return {text::split_whitespace(out)}; }

// The path as git printed it, bytes unchanged, without the line feed that ends it.
std::filesystem::path as_top_folder(std::string_view out) {
  // Cuts one line feed at most: a folder name may itself end in white space or a line feed, and a
  // general trim would then name another folder.
  if (out.ends_with('\n')) out.remove_suffix(1);
  return std::filesystem::path(std::string(out));
}

RepositoryFolders as_folders(std::string_view out) {
  RepositoryFolders folders;
  auto lines = text::lines(out);
  if (!lines.empty()) folders.git_dir = std::string(lines[0]);
  // A missing line leaves its field empty, so a short output is not an error here.
  if (lines.size() > 1) folders.top_level = std::string(lines[1]);
  return folders;
}

}  // namespace

GitFact<std::string> git_dir_fact() { return {{"rev-parse", "--git-dir"}, as_text}; }
GitFact<std::string> top_level_fact() { return {{"rev-parse", "--show-toplevel"}, as_text}; }

GitFact<std::filesystem::path> top_folder_fact() {
  // Neither trimmed nor decoded, so that as_top_folder gets the raw bytes and a name that is not
  // UTF-8 still opens the same folder.
  return {{"rev-parse", "--show-toplevel"}, as_top_folder, false, false};
}

Result<std::filesystem::path> find_git_root(const SharedGitConfig& config) {
  auto top = ask_git(config, top_folder_fact());
  // The error without a run has to be handled first, since the next line dereferences run.
  if (!top && !top.error().run) return fail(top.error().error);
  if (!top) return fail(process::failure_reason(*top.error().run));
  return std::move(*top);
}

bool repository_found(const SharedGitConfig& config) {
  // Works on a copy because a dry run would answer with a command line instead of git's verdict;
  // the caller's config keeps its setting.
  SharedGitConfig asked = config;
  asked.dry_run = false;  // a question about the repository, never a change to it
  const GitRunOptions leave_aside{.env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}}};
  auto dir = run_git(asked, {"-c", "safe.directory=*", "rev-parse", "--git-dir"}, leave_aside);
  if (dir || dir.error().timed_out()) return true;
  // A git that did not run says nothing about the folder, so the second question is not asked.
  if (!dir.error().run) return false;
  // git takes no repository here. `git config --list` runs without one and
  // fails only where git refuses what its search found (a ".git" file that
  // names no repository, a repository whose own configuration it cannot
  // read): then there is something git will not take, not nothing.
  auto gentle = run_git(asked, {"-c", "safe.directory=*", "config", "--list"}, leave_aside);
  return !gentle && gentle.error().run;
}

GitFact<std::string> verified_revision_fact(const std::string& revision) {
  return {{"rev-parse", "--verify", "-q", revision}, as_text};
}
GitFact<std::string> revision_fact(const std::string& revision) {
  return {{"rev-parse", "--verify", revision}, as_text};
}
GitFact<RepositoryFolders> repository_folders_fact() {
  return {{"rev-parse", "--absolute-git-dir", "--show-toplevel"}, as_folders};
}

Result<HistoryState> history_state(const SharedGitConfig& config) {
  // The quiet form is needed here: it makes exit code 1 mean that HEAD names no commit, apart from
  // the other failures.
  auto head = ask_git(config, verified_revision_fact("HEAD"));
  if (head) return HistoryState::present;
  if (!head.error().run) return fail(head.error().error);
  // Tested before the exit code, so that whatever code an ended run carries is not taken for an
  // unborn HEAD.
  if (head.error().timed_out()) return HistoryState::refused;
  if (head.error().run->exit_code == 1) return HistoryState::unborn;
  // With GIT_DIR set, git was pointed at a particular repository, so a failure counts as refused
  // and repository_found is not asked.
  if (!config.read_settings().get_non_empty("GIT_DIR") && !repository_found(config)) return HistoryState::absent;
  return HistoryState::refused;
}

GitFact<std::string> current_branch_fact() { return {{"branch", "--show-current"}, as_text}; }
GitFact<std::string> head_commit_fact() { return {{"rev-parse", "HEAD"}, as_text}; }
GitFact<std::string> origin_url_fact() { return {{"config", "--get", "remote.origin.url"}, as_text}; }
GitFact<std::string> upstream_merge_fact(const std::string& branch) {
  return {{"config", "--get", "branch." + branch + ".merge"}, as_text};
}
GitFact<std::string> origin_fetch_url_fact() { return {{"remote", "get-url", "origin"}, as_text}; }
GitFact<std::string> upstream_branch_fact(const std::string& branch) {
  return {{"rev-parse", "--abbrev-ref", branch + "@{upstream}"}, as_text};
}
GitFact<std::vector<std::string>> remote_names_fact() { return {{"remote"}, as_names}; }

// Throws std::out_of_range when the piece is missing, so callers check the number of pieces first.
// For "3\t5" behind is 3 and ahead is 5.
Result<std::uint64_t> LeftRightCounts::behind() const { return parse_count(pieces.at(0)); }
Result<std::uint64_t> LeftRightCounts::ahead() const { return parse_count(pieces.at(1)); }

GitFact<LeftRightCounts> ahead_behind_fact(const std::string& branch) {
  // The left side is origin's branch, which makes the first number "behind"; swapping the sides
  // would swap the meaning of both counts.
  return {{"rev-list", "--left-right", "--count", "refs/remotes/origin/" + branch + "...refs/heads/" + branch},
          as_counts};
}

// Left untrimmed because a first line such as " M file" begins with a blank that is part of its
// status code.
GitFact<std::string> status_listing_fact() { return {{"status", "--porcelain"}, as_text, false}; }
GitFact<StatusLines> status_lines_fact() {
  // Undecoded, since with -z the names come as raw bytes; shown_path makes them presentable during
  // the sorting.
  return {{"status", "--porcelain", "-z"}, sort_status_lines, false, false};
}

StatusLines sort_status_lines(std::string_view listing) {
  StatusLines sorted;
  for (const auto& entry : porcelain_entries(listing)) {
    const std::string name = shown_path(entry.path);
    if (entry.code == "??") {
      sorted.untracked.push_back(name);
      continue;
    }
    // The entry "R  new" followed by the field "old" becomes "R  old -> new": the new name comes
    // first in the -z listing but last in the text form.
    std::string line = std::string(entry.code) + " ";
    if (entry.from) line += shown_path(*entry.from) + " -> ";
    sorted.changes.push_back(line + name);
  }
  return sorted;
}

// The entries hold views rather than copies, so the text behind the listing must outlive them.
std::vector<PorcelainEntry> porcelain_entries(std::string_view listing) {
  std::vector<PorcelainEntry> read;
  const auto fields = nul_listing(listing);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto field = fields[i];
    if (field.size() < 2) continue;
    // The name starts at offset 3, after two letters and a blank; a field of three characters or
    // fewer gets an empty name.
    PorcelainEntry entry{field.substr(0, 2), field.size() > 3 ? field.substr(3) : std::string_view{}, std::nullopt};
    const auto code = entry.code;
    // Steps over the old name as well, which would otherwise be read as an entry of its own with
    // its first two characters as the code. A listing cut off before the old name leaves from
    // unset.
    if ((code[0] == 'R' || code[0] == 'C' || code[1] == 'R' || code[1] == 'C') && i + 1 < fields.size())
      entry.from = fields[++i];
    read.push_back(entry);
  }
  return read;
}

}  // namespace halvo::git
