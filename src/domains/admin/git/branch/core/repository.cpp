#include "domains/admin/git/branch/core/repository.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_process.h"
#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "platform/process/tool_output.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::branch {
namespace {

namespace fs = std::filesystem;

// What git said about a run that failed, trimmed; unlike failure_reason, empty
// where git said nothing (the answers then carry no exit code), and never a
// time limit's text, which refused() and open_repository() give first.
std::string git_said(const process::Outcome& o) { return std::string(text::trim(process::tool_said(o))); }

std::string time_limit_text(const git::SharedGitConfig& repo, const std::vector<std::string>& args) {
  auto sub = git::git_subcommand_index(args);
  // A fetch from the repository itself (a branch merged) is no wait for origin.
  const bool network = sub && git::is_network_subcommand(args[*sub]) &&
                       std::find(args.begin(), args.end(), "origin") != args.end();
  const auto limit = git::git_time_limit(args, repo.read_settings());
  const std::string seconds = json::display_f64(static_cast<double>(limit.count()) / 1000);
  return network ? fmt::format("Zeitlimit von {} s für origin überschritten", seconds)
                 : fmt::format("Zeitlimit von {} s für {} überschritten", seconds, git::git_command_text(args));
}

// git's refusal in the room's words: git's own text for a git that exited,
// the time limit's text for one ended at it, the runner's text where git
// could not run.
Error refused(const git::SharedGitConfig& repo, const git::GitRefusal& refusal) {
  if (!refusal.run) return branch_error::git(refusal.text(), ErrorKind::Unavailable);
  if (refusal.run->timed_out) return branch_error::git(time_limit_text(repo, refusal.args), ErrorKind::TimedOut);
  return branch_error::git(git_said(*refusal.run));
}

// An answer of git in the room's words.
template <class T>
BranchResult<T> worded(const git::SharedGitConfig& repo, git::GitAnswer<T> answer) {
  if (!answer) return std::unexpected(refused(repo, answer.error()));
  return std::move(*answer);
}

// A run that did not end in an exit of its own (git could not run, or was
// ended at its time limit) in the room's words; a git that exited answers.
#define EXITED_OR_RETURN(answer)                                                              \
  do {                                                                                        \
    if (!(answer) && !(answer).error().exited()) return std::unexpected(refused(repo, (answer).error())); \
  } while (0)

// Whether git finds a repository here at all; git's refusal is the answer otherwise.
BranchResult<void> open_repository(const git::SharedGitConfig& repo) {
  auto found = git::ask_git(repo, git::git_dir_fact());
  if (found) return {};
  if (!found.error().run) return std::unexpected(branch_error::io(found.error().text(), ErrorKind::Unavailable));
  if (found.error().timed_out())
    return std::unexpected(branch_error::io(time_limit_text(repo, git::git_dir_fact().args), ErrorKind::TimedOut));
  return std::unexpected(branch_error::no_repository(git_said(*found.error().run)));
}

#define OPEN_OR_RETURN()                                                                  \
  do {                                                                                    \
    if (auto opened = open_repository(repo); !opened) return std::unexpected(opened.error()); \
  } while (0)

// Whether a revision names an object: `rev-parse --verify -q` exits 1 when not.
BranchResult<std::optional<std::string>> resolve(const git::SharedGitConfig& repo, const std::string& revision) {
  auto o = git::ask_git(repo, git::verified_revision_fact(revision));
  EXITED_OR_RETURN(o);
  if (!o) return std::nullopt;
  return std::move(*o);
}

// True when `ancestor` is reachable from `descendant`; false also when either
// does not name a commit (an unborn HEAD).
BranchResult<bool> reaches(const git::SharedGitConfig& repo, const std::string& descendant, const std::string& ancestor) {
  auto o = git::run_git(repo, {"merge-base", "--is-ancestor", ancestor, descendant}, git::kAsWritten);
  EXITED_OR_RETURN(o);
  return o.has_value();
}

// Names the front end gives have passed git's reference rules; the layer still
// never hands git a name it could read as an option.
BranchResult<void> plain_name(const std::string& name) {
  if (name.empty() || name.front() == '-') return std::unexpected(branch_error::invalid_name(name));
  return {};
}

// The two-letter code of a `status --porcelain=v2` entry: "??" for an
// untracked path, otherwise its XY with "." (unchanged) as a blank.
std::string short_code(std::string_view xy) {
  std::string code(xy.substr(0, 2));
  for (auto& c : code)
    if (c == '.') c = ' ';
  return code;
}

// The entries of `git status --porcelain=v2 -z`: each changed path with its
// code. A rename is listed under its name before the rename; a path that is
// not UTF-8 under git's quoted form of it.
std::vector<FileChange> read_status_entries(std::string_view listing) {
  std::vector<FileChange> files;
  auto entries = git::nul_listing(listing);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string_view e = entries[i];
    // Fields before the path: ordinary 8, renamed or copied 9, unmerged 10.
    std::size_t fields = 0;
    std::string code;
    if (e.starts_with("? ")) {
      fields = 1;
      code = "??";
    } else if (e.starts_with("1 ")) {
      fields = 8;
    } else if (e.starts_with("2 ")) {
      fields = 9;
    } else if (e.starts_with("u ")) {
      fields = 10;
    } else {
      continue;  // ignored paths and headers
    }
    std::size_t at = 0;
    for (std::size_t f = 0; f < fields && at != std::string_view::npos; ++f) {
      at = e.find(' ', at);
      if (at != std::string_view::npos) ++at;
    }
    if (at == std::string_view::npos || at > e.size()) continue;
    std::string_view path = e.substr(at);
    if (code.empty()) code = short_code(e.substr(2, 2));
    if (e.starts_with("2 ")) {
      if (i + 1 >= entries.size()) break;
      path = entries[++i];  // the name before the rename
    }
    if (path.empty()) continue;
    files.push_back(file_change(git::shown_path(path), code));
  }
  return files;
}

// The working trees of the repository as `git worktree list --porcelain -z`
// gives them: each one's folder and the branch its HEAD names ("refs/heads/..."),
// empty when detached or bare. git lists the linked ones it still counts,
// also when their folder is gone and the entry has not been pruned yet.
struct Worktree {
  std::string folder;
  std::string branch;
};

BranchResult<std::vector<Worktree>> list_worktrees(const git::SharedGitConfig& repo) {
  HALVO_ASSIGN_OR_RETURN(auto out, worded(repo, git::run_git(repo, {"worktree", "list", "--porcelain", "-z"}, git::kAsWritten)));
  std::vector<Worktree> trees;
  std::string_view rest = out;
  bool bare = false;
  while (!rest.empty()) {
    auto nul = rest.find('\0');
    std::string_view field = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    if (field.starts_with("worktree ")) {
      trees.push_back({std::string(field.substr(9)), {}});
      bare = false;
    } else if (field.starts_with("branch ") && !trees.empty() && !bare) {
      trees.back().branch = std::string(field.substr(7));
    } else if (field == "bare" && !trees.empty()) {
      bare = true;
      trees.back().branch.clear();
    }
  }
  return trees;
}

bool same_folder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The folder of another working tree of this repository whose HEAD is the
// local branch NAME; none when no other has it.
BranchResult<std::optional<std::string>> worktree_holding(const git::SharedGitConfig& repo, const std::string& name) {
  HALVO_ASSIGN_OR_RETURN(auto trees, list_worktrees(repo));
  auto top = git::ask_git(repo, git::top_level_fact());
  if (!top && !top.error().run) return std::unexpected(refused(repo, top.error()));
  const std::string own = top.value_or("");
  const std::string ref = "refs/heads/" + name;
  for (const auto& tree : trees)
    if (tree.branch == ref && !(own.size() && same_folder(tree.folder, own))) return tree.folder;
  return std::nullopt;
}

Error checked_out_elsewhere(const std::string& name, const std::string& folder) {
  return branch_error::git("Branch '" + text::quoted_start(name) + "' ist bereits im Worktree " +
                               text::quoted_start(folder) + " ausgecheckt",
                           ErrorKind::FailedPrecondition);
}

// Checks the local branch out as git does: nothing local is overwritten (git
// refuses and names the files), the sparse checkout keeps its cone. A branch
// another working tree has checked out is refused before anything is touched.
BranchResult<void> checkout_in(const git::SharedGitConfig& repo, const std::string& name) {
  if (auto ok = plain_name(name); !ok) return ok;
  HALVO_ASSIGN_OR_RETURN(auto held, worktree_holding(repo, name));
  if (held) return std::unexpected(checked_out_elsewhere(name, *held));
  HALVO_TRY(worded(repo, git::run_git(repo, {"switch", "--no-guess", "--quiet", name}, git::kAsWritten)));
  return {};
}

// The paths git left in conflict, in its order.
std::vector<std::string> conflict_paths(const git::SharedGitConfig& repo) {
  std::vector<std::string> paths;
  auto out = git::run_git(repo, {"diff", "--name-only", "--diff-filter=U", "-z"}, git::kAsWritten);
  if (!out) return paths;
  for (auto p : git::nul_listing(*out)) paths.push_back(git::shown_path(p));
  return paths;
}

// Merges `revision` into the checked-out branch with git's own merge (its
// message, hooks and signing). A merge that stopped in conflict, or that git
// left unfinished, is undone with `merge --abort`.
BranchResult<MergeOutcome> merge_revision(const git::SharedGitConfig& repo, const std::string& revision) {
  HALVO_ASSIGN_OR_RETURN(auto before, resolve(repo, "HEAD"));
  HALVO_ASSIGN_OR_RETURN(auto theirs, resolve(repo, revision + "^{commit}"));
  if (!theirs) return std::unexpected(branch_error::git("Keine Revision " + text::quoted_start(revision), ErrorKind::NotFound));
  auto merged = git::run_git(repo, {"merge", "--no-edit", "--quiet", revision}, git::kAsWritten);
  EXITED_OR_RETURN(merged);
  if (!merged) {
    HALVO_ASSIGN_OR_RETURN(auto merging, resolve(repo, "MERGE_HEAD"));
    if (!merging) return std::unexpected(refused(repo, merged.error()));
    auto paths = conflict_paths(repo);
    auto said = git_said(*merged.error().run);
    (void)git::run_git(repo, {"merge", "--abort"}, git::kAsWritten);
    if (!paths.empty()) return std::unexpected(branch_error::merge_conflict(text::join(paths, ", ")));
    return std::unexpected(branch_error::git(std::move(said)));
  }
  HALVO_ASSIGN_OR_RETURN(auto after, resolve(repo, "HEAD"));
  if (after == before) return MergeOutcome::UpToDate;
  if (after == theirs) return MergeOutcome::FastForward;
  return MergeOutcome::MergeCommit;
}

// Why `git stash push` failed. Where the index cannot be refreshed (an
// index.lock left behind by a git that crashed) stash gives up without a
// word; git's own refusal then comes from refreshing the index as stash
// does, which changes nothing but the index's record of file times. Where
// git says nothing even so, how it ended.
std::string stash_refusal(const git::SharedGitConfig& repo, const process::Outcome& pushed) {
  if (auto said = git_said(pushed); !said.empty()) return said;
  if (auto refresh = git::run_git(repo, {"add", "--refresh", "--", ":/"}, git::kAsWritten); !refresh && refresh.error().exited())
    if (auto said = git_said(*refresh.error().run); !said.empty()) return said;
  return "git stash push: " + pushed.describe();
}

}  // namespace

BranchResult<BranchStatus> read_branch_status(const git::SharedGitConfig& repo) {
  // HEAD's branch; with --quiet git exits with 1 on a detached HEAD and with
  // 128 where it finds no repository it may work in.
  auto head = git::run_git(repo, {"symbolic-ref", "--quiet", "HEAD"}, git::kAsWritten);
  EXITED_OR_RETURN(head);
  if (!head) {
    if (head.error().run->exit_code != 1)
      return std::unexpected(branch_error::no_repository(git_said(*head.error().run)));
    auto said = worded(repo, git::run_git(repo, {"symbolic-ref", "HEAD"}, git::kAsWritten));  // git's own words for it
    return std::unexpected(said ? branch_error::git(std::string(git::trim_white_space(*said)))
                                : said.error());
  }
  std::string current = std::move(*head);
  while (!current.empty() && (current.back() == '\n' || current.back() == '\r')) current.pop_back();
  if (current.starts_with("refs/heads/")) current.erase(0, 11);
  if (!text::is_valid_utf8(current)) return std::unexpected(branch_error::not_a_repository());
  BranchStatus status;
  status.current_branch = current;

  const std::string tracking = "refs/remotes/origin/" + current;
  HALVO_ASSIGN_OR_RETURN(auto refs, worded(repo, git::run_git(repo, {"for-each-ref", "--format=%(refname)", "refs/heads/", tracking}, git::kAsWritten)));
  bool has_local = false, has_tracking = false;
  for (auto line : text::lines(refs)) {
    if (line == tracking) has_tracking = true;
    if (!line.starts_with("refs/heads/")) continue;
    std::string_view name = line.substr(11);
    if (name == current) has_local = true;
    if (text::is_valid_utf8(name)) status.local_branches.emplace_back(name);
  }

  // An unborn branch (no commit yet) has nothing to compare.
  AheadBehind counts;
  if (has_local && has_tracking) {
    auto read = git::ask_git(repo, git::ahead_behind_fact(current));
    if (!read && !read.error().run) return std::unexpected(refused(repo, read.error()));
    if (!read || read->pieces.size() < 2)
      return std::unexpected(branch_error::git(read ? text::join(read->pieces, " ") : git_said(*read.error().run)));
    auto behind = read->behind();
    auto ahead = read->ahead();
    if (!behind || !ahead) return std::unexpected(branch_error::git((!behind ? behind.error() : ahead.error()).text()));
    counts = {static_cast<std::uint32_t>(*ahead), static_cast<std::uint32_t>(*behind)};
  }
  status.ahead_behind = counts;

  HALVO_ASSIGN_OR_RETURN(auto listing, worded(repo, git::run_git(repo, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--renames"}, git::kAsWritten)));
  status.uncommitted_files = read_status_entries(listing);
  status.has_uncommitted_changes = !status.uncommitted_files.empty();
  return status;
}

BranchResult<void> create_branch_at_head(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  if (auto ok = plain_name(name); !ok) return ok;
  HALVO_TRY(worded(repo, git::run_git(repo, {"branch", "--no-track", name, "HEAD"}, git::kAsWritten)));
  return {};
}

BranchResult<void> checkout_branch(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  return checkout_in(repo, name);
}

BranchResult<void> ensure_not_checked_out_elsewhere(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  HALVO_ASSIGN_OR_RETURN(auto held, worktree_holding(repo, name));
  if (held) return std::unexpected(checked_out_elsewhere(name, *held));
  return {};
}

BranchResult<bool> branch_is_merged(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  const std::string ref = "refs/heads/" + name;
  HALVO_ASSIGN_OR_RETURN(auto tip, resolve(repo, ref));
  // No such branch: nothing of it could be lost, and its deletion says in
  // git's own words that it is not there.
  if (!tip) return true;
  HALVO_ASSIGN_OR_RETURN(auto from_head, reaches(repo, "HEAD", ref));
  if (from_head) return true;
  HALVO_ASSIGN_OR_RETURN(auto upstream, worded(repo, git::run_git(repo, {"for-each-ref", "--format=%(upstream)", ref}, git::kAsWritten)));
  const std::string up(git::trim_white_space(upstream));
  if (up.empty()) return false;
  return reaches(repo, up, ref);
}

BranchResult<void> delete_local_branch(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  if (auto ok = plain_name(name); !ok) return ok;
  // Whether the branch may go has been decided by the caller.
  HALVO_TRY(worded(repo, git::run_git(repo, {"branch", "-D", name}, git::kAsWritten)));
  return {};
}

BranchResult<void> delete_remote_branch(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  // A deletion of a branch origin does not have "succeeds" without doing
  // anything: look first.
  const std::string ref = "refs/heads/" + name;
  HALVO_ASSIGN_OR_RETURN(auto heads, worded(repo, git::run_git(repo, {"ls-remote", "--heads", "origin", ref}, git::kAsWritten)));
  bool present = false;
  for (auto line : text::lines(heads)) {
    auto tab = line.find('\t');
    present = present || (tab != std::string_view::npos && line.substr(tab + 1) == ref);
  }
  if (!present)
    return std::unexpected(branch_error::git("origin hat keinen Branch " + text::quoted_start(name), ErrorKind::NotFound));
  HALVO_TRY(worded(repo, git::run_git(repo, {"push", "origin", ":" + ref}, git::kAsWritten)));
  return {};
}

BranchResult<void> stash_changes(const git::SharedGitConfig& repo) {
  OPEN_OR_RETURN();
  HALVO_ASSIGN_OR_RETURN(auto before, resolve(repo, "refs/stash"));
  auto pushed = git::run_git(repo, {"stash", "push"}, git::kAsWritten);
  EXITED_OR_RETURN(pushed);
  if (!pushed) return std::unexpected(branch_error::git(stash_refusal(repo, *pushed.error().run)));
  HALVO_ASSIGN_OR_RETURN(auto after, resolve(repo, "refs/stash"));
  // Nothing to stash (only untracked files): git says so and makes no entry.
  if (after == before) return std::unexpected(branch_error::git(std::string(text::trim(process::tool_text(*pushed)))));
  return {};
}

BranchResult<void> create_tracking_branch(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  if (auto ok = plain_name(name); !ok) return ok;
  // A name that is neither a local branch nor one of origin's: git switch's own words for it.
  const std::string remote = "refs/remotes/origin/" + name;
  HALVO_ASSIGN_OR_RETURN(auto known, resolve(repo, remote + "^{commit}"));
  if (!known) return std::unexpected(branch_error::git("fatal: invalid reference: " + name, ErrorKind::NotFound));
  if (auto done = worded(repo, git::run_git(repo, {"branch", "--no-track", name, remote}, git::kAsWritten)); !done)
    return std::unexpected(done.error());
  return checkout_in(repo, name);
}

BranchResult<MergeOutcome> update_main_from_origin(const git::SharedGitConfig& repo) {
  OPEN_OR_RETURN();
  HALVO_TRY(worded(repo, git::run_git(repo, {"fetch", "--quiet", "origin", "main"}, git::kAsWritten)));
  return merge_revision(repo, "FETCH_HEAD");
}

BranchResult<MergeOutcome> merge_into_current(const git::SharedGitConfig& repo, const std::string& name) {
  OPEN_OR_RETURN();
  HALVO_TRY(plain_name(name));
  // Only a local branch is merged; where there is none, git's own words for it.
  const std::string ref = "refs/heads/" + name;
  HALVO_ASSIGN_OR_RETURN(auto tip, resolve(repo, ref));
  if (!tip)
    return std::unexpected(branch_error::git("merge: " + name + " - not something we can merge", ErrorKind::NotFound));
  // The branch by its full name, so that a tag named like it is never taken
  // for it; fetched from this repository itself, as `git pull . NAME` does,
  // so that git words the merge as one of the branch ("Merge branch 'NAME'",
  // its summary and destination as configured), which a full name given to
  // `git merge` would not be.
  HALVO_TRY(worded(repo, git::run_git(repo, {"fetch", "--quiet", "--no-tags", "--no-recurse-submodules", ".", ref}, git::kAsWritten)));
  return merge_revision(repo, "FETCH_HEAD");
}

BranchResult<void> stage_all_changes(const git::SharedGitConfig& repo) {
  OPEN_OR_RETURN();
  // The whole working tree, wherever in it the process is; paths outside a
  // sparse checkout stay as they are.
  HALVO_TRY(worded(repo, git::run_git(repo, {"add", "--all"}, git::kAsWritten)));
  return {};
}

// A commit of the index as it is, even when it holds no change: the manual
// commit has always recorded one, and git's hooks and signing still apply.
BranchResult<void> commit_index(const git::SharedGitConfig& repo, const std::string& message) {
  OPEN_OR_RETURN();
  if (auto done = worded(repo, git::run_git(repo, {"commit", "--quiet", "--allow-empty", "--cleanup=verbatim", "-m", message}, git::kAsWritten)); !done)
    return std::unexpected(done.error());
  return {};
}

BranchResult<std::string> list_unmerged_main_commits(const git::SharedGitConfig& repo) {
  OPEN_OR_RETURN();
  if (auto local = worded(repo, git::ask_git(repo, git::revision_fact("refs/heads/main"))); !local)
    return std::unexpected(local.error());
  HALVO_ASSIGN_OR_RETURN(auto remote, resolve(repo, "refs/remotes/origin/main"));
  if (!remote) return std::string();
  HALVO_ASSIGN_OR_RETURN(auto out, worded(repo, git::run_git(repo, {"log", "--format=%H%x00%s%x00", "refs/heads/main", "--not", "refs/remotes/origin/main", "--"}, git::kAsWritten)));
  auto fields = git::nul_records(out, 2);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    std::string line = std::string(fields[i].substr(0, 7)) + " ";
    if (text::is_valid_utf8(fields[i + 1])) line += fields[i + 1];
    lines.push_back(std::move(line));
  }
  return text::join(lines, "\n");
}

}  // namespace halvo::branch
