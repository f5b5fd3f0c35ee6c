#pragma once
// The facts about a repository that the git tools ask git for, each asked in
// one place: the arguments git gets and how its standard output reads. A
// fact is asked through ask_git: its value, or git's refusal (GitRefusal,
// git_runner.h) with the finished run where git ran. What a git that fails
// means is each caller's own rule (an error in its own words, a zero, a
// "no"), which it takes from the refusal's kind and run.
// The value is read from the decoded output, trimmed at both ends unless the
// fact says otherwise; in a dry run, from the command line the runner answers
// instead. A fact asked by two commands is written here once, with its
// reading; each caller keeps only its own rule for a git that fails.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/git_runner.h"
#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::git {

template <class T>
struct GitFact {
  std::vector<std::string> args;
  T (*read)(std::string_view out);
  bool trimmed = true;  // false: read from the output as git wrote it
  bool decoded = true;  // false: read from the bytes git wrote (a -z listing of names)
};

// The one way to ask git a question: the fact's value read from run_git's
// output (the fact says how it is trimmed and decoded; the other options
// are the run's), or the refusal.
template <class T>
GitAnswer<T> ask_git(const SharedGitConfig& config, const GitFact<T>& fact, GitRunOptions options = {}) {
  options.trimmed = fact.trimmed;
  options.decoded = fact.decoded;
  auto out = run_git(config, fact.args, options);
  if (!out) return std::unexpected(std::move(out.error()));
  return fact.read(*out);
}

// `git rev-parse --git-dir`: the repository's own folder as git names it
// (".git" at the top of a working tree). That git answers at all tells a
// repository.
GitFact<std::string> git_dir_fact();
// `git rev-parse --show-toplevel`: the top folder of the working tree.
GitFact<std::string> top_level_fact();
// The top folder of the working tree as git finds it from the configured
// folder (`git rev-parse --show-toplevel`), by git's own rule and no other:
// GIT_DIR and GIT_WORK_TREE, GIT_CEILING_DIRECTORIES,
// GIT_DISCOVERY_ACROSS_FILESYSTEM, the ".git" file of a linked working tree,
// safe.directory. The value is the path as git printed it, bytes unchanged
// (only the line feed that ends it is cut).
GitFact<std::filesystem::path> top_folder_fact();
// top_folder_fact asked, for callers with one rule for every failure: the
// top folder, or start_git's text where git did not run, or what git said
// where it names none (no repository, one it refuses, a bare one; never
// empty: process::failure_reason).
Result<std::filesystem::path> find_git_root(const SharedGitConfig& config);
// Whether git finds a repository from the configured folder at all, leaving
// aside the two things that make it refuse one it found: the system and
// global configuration files (unreadable ones included) and the folder's
// owner (safe.directory). What its search finds and refuses (a ".git" file
// that names no repository, a repository whose own configuration it cannot
// read) is found too: a command that runs without a repository fails there.
// That tells "there is no repository here" from "git refuses the repository
// here" by git's exit codes alone, whatever language it speaks. A git that
// cannot start finds none; one ended at its time limit found something.
bool repository_found(const SharedGitConfig& config);
// `git rev-parse --verify -q REVISION`: the object name a revision resolves
// to ("HEAD", "refs/tags/v1^{commit}"). git exits with 1, saying nothing,
// when it names none (an unborn HEAD, a missing tag).
GitFact<std::string> verified_revision_fact(const std::string& revision);
// `git rev-parse --verify REVISION`: the same, but git says in its own words
// ("fatal: Needed a single revision") that the revision names nothing.
GitFact<std::string> revision_fact(const std::string& revision);
// `git rev-parse --absolute-git-dir --show-toplevel`: the repository's own
// folder as an absolute path, then the top folder of the working tree. git
// fails in a bare repository, which has no working tree.
struct RepositoryFolders {
  std::string git_dir;
  std::string top_level;
};
GitFact<RepositoryFolders> repository_folders_fact();
// What a read of the history in the configured folder will find, asked
// before the read (so that a read that fails is never asked about again),
// by git's exit codes alone, whatever language git speaks:
enum class HistoryState {
  present,  // git takes the repository and HEAD names a commit
  unborn,   // git takes the repository and HEAD names no commit yet
  absent,   // git finds no repository here by its own rule (GIT_DIR not set, repository_found false)
  refused,  // git will not take what it found (another owner, a configuration it cannot read,
            // a ".git" file or a GIT_DIR that names no repository), or the question was ended
            // at its time limit
};
// One run of `git rev-parse --verify -q HEAD` (exit 0: present, 1: unborn),
// and for another exit, where the settings give no GIT_DIR, repository_found.
// Fails only where git did not run, with start_git's text.
Result<HistoryState> history_state(const SharedGitConfig& config);
// `git branch --show-current`: the current branch's name, empty on a
// detached HEAD.
GitFact<std::string> current_branch_fact();
// `git rev-parse HEAD`: the full hash of the commit HEAD names.
GitFact<std::string> head_commit_fact();
// `git config --get remote.origin.url`: the URL configured for "origin".
GitFact<std::string> origin_url_fact();
// `git remote get-url origin`: the URL git fetches "origin" from, its
// url.*.insteadOf rules applied; git fails where there is no "origin".
GitFact<std::string> origin_fetch_url_fact();
// `git rev-parse --abbrev-ref B@{upstream}`: the short name of the
// remote-tracking branch that branch B follows ("origin/B"); git fails
// where B follows none.
GitFact<std::string> upstream_branch_fact(const std::string& branch);
// `git config --get branch.B.merge`: the branch on its remote that branch B
// pulls from and pushes to. git exits with 1 when B has no upstream, the
// case in which a plain `git push` of B refuses.
GitFact<std::string> upstream_merge_fact(const std::string& branch);
// `git remote`: the remotes' names in git's order (none when there is none).
GitFact<std::vector<std::string>> remote_names_fact();

// What `git rev-list --left-right --count refs/remotes/origin/B...refs/heads/B`
// prints for branch B, cut at white space: the number of commits only the
// left side has (its namesake on origin as last fetched: how far B is
// behind), then the number only B has (ahead). Both sides are full reference
// names, so a tag or another reference named like the branch is never taken
// for it. Whether output of another shape is (0, 0) or an
// error, and whether a piece that is no count fails or reads 0, is the
// caller's rule.
struct LeftRightCounts {
  std::vector<std::string> pieces;

  // The first and the second piece read by parse_count; only for a reading
  // of at least two pieces.
  Result<std::uint64_t> behind() const;
  Result<std::uint64_t> ahead() const;
};
GitFact<LeftRightCounts> ahead_behind_fact(const std::string& branch);

// The entries of a `git status --porcelain -z` listing as the status records
// keep them, each name in its shown form (shown_path), as the changed-file
// listings show it: "??" names an untracked file (its name), any other entry
// is a change, a line of git's text form ("XY name", a rename or copy "XY old
// -> new").
struct StatusLines {
  std::vector<std::string> changes;
  std::vector<std::string> untracked;
};
StatusLines sort_status_lines(std::string_view nul_listing);
// The entries of a `git status --porcelain -z` listing, in order, names as
// git wrote them: the two status letters, the name after "XY " ("" where
// there is none) and, for a rename or a copy, its old name, which git writes
// as a field of its own after it. A field shorter than the letters is left
// out.
struct PorcelainEntry {
  std::string_view code;
  std::string_view path;
  std::optional<std::string_view> from;
};
std::vector<PorcelainEntry> porcelain_entries(std::string_view nul_listing);
// `git status --porcelain`: the listing as git wrote it (its first line may
// begin with a blank), decoded.
GitFact<std::string> status_listing_fact();
// `git status --porcelain -z` sorted by sort_status_lines.
GitFact<StatusLines> status_lines_fact();

}  // namespace halvo::git
