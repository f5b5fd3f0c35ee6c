#pragma once
// The facts about a repository that the git tools ask git for, each asked in
// one place: the arguments git gets and how its standard output reads. What
// a git that fails means is each caller's own rule (an error in its own
// words, a zero, a "no"), so a fact is asked in either of the runner's ways:
//   ask_git: through run_git; the value, or the runner's SharedGitError;
//   ask_git_outcome: through run_git_outcome; the finished run whatever its
//     exit, with the value when git exited with 0. It fails only with the
//     runner's text (git could not be started, the current directory could
//     not be read, an argument was refused).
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

template <class T>
struct FactReading {
  process::Outcome outcome;
  std::optional<T> value;  // set exactly when git exited with 0
};

template <class T>
GitResult<T> ask_git(const SharedGitConfig& config, const GitFact<T>& fact) {
  HALVO_ASSIGN_OR_RETURN(auto out, run_git(config, fact.args, {.trimmed = fact.trimmed, .decoded = fact.decoded}));
  return fact.read(out);
}

template <class T>
Result<FactReading<T>> ask_git_outcome(const SharedGitConfig& config, const GitFact<T>& fact) {
  HALVO_ASSIGN_OR_RETURN(auto run, run_git_outcome(config, fact.args));
  FactReading<T> reading{std::move(run), std::nullopt};
  if (reading.outcome.success())
    reading.value = fact.read(!fact.decoded ? reading.outcome.out
                              : fact.trimmed ? decoded_trimmed(reading.outcome.out)
                                             : decode_lossy(reading.outcome.out));
  return reading;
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
// (only the line feed that ends it is cut). Fails only with the runner's
// text, as ask_git_outcome does.
Result<FactReading<std::filesystem::path>> ask_top_level(const SharedGitConfig& config);
// The same (from the configured folder), for callers with one rule for every
// failure: the top folder, or the runner's text, or what git said where it
// names none (no repository, one it refuses, a bare one; never empty).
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
// Fails only with the runner's text, as ask_git_outcome does.
Result<HistoryState> history_state(const SharedGitConfig& config);
// `git branch --show-current`: the current branch's name, empty on a
// detached HEAD.
GitFact<std::string> current_branch_fact();
// `git rev-parse HEAD`: the full hash of the commit HEAD names.
GitFact<std::string> head_commit_fact();
// `git config --get remote.origin.url`: the URL configured for "origin".
GitFact<std::string> origin_url_fact();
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
