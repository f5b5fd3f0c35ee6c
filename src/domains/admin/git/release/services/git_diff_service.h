#pragma once
// The changed files of the repository git finds from the working folder:
// staged files first, then files changed only in the working tree, each with
// its status, its added and deleted line counts and whether it is a code
// file; and the few code files the commit screen selects by itself.
#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/release/models/git_records.h"
#include "domains/admin/git/shared/git_runner.h"
#include "support/result.h"

namespace halvo::release {

// The top folder of the working tree git finds from `start`
// (git::find_git_root); where git names none, fails with what git said.
Result<std::filesystem::path> find_git_dir(const git::SharedGitConfig& git, const std::filesystem::path& start);
// The same from the working folder; fails with the system's text where it
// cannot be read.
Result<std::filesystem::path> top_from_working_folder(const git::SharedGitConfig& git);

// ".rs" ".ts" ".tsx" ".js" ".jsx" ".py" ".go" ".java", not ".min.js", and
// nothing under "dist/", "node_modules/" or "target/".
bool is_code_file_path(std::string_view path);

// One record of `git diff --name-status -z`: its status ("M", "D", "R100"),
// the path as git wrote it, and for a rename or a copy the path it came from.
struct NameStatus {
  std::string status;
  std::string path;
  std::optional<std::string> from;
};

// The readers of the two listings, paths as git wrote them. `--name-status -z`:
// "STATUS\0PATH\0" (renames and copies "R100\0OLD\0NEW\0"), in order.
// `--numstat -z`: "ADDED\tDELETED\tPATH\0" (renames
// "ADDED\tDELETED\t\0OLD\0NEW\0"), by path (a rename's new one), which is all
// after the second tab; "-" (a binary file) or a field that is no count gives
// none.
using NumstatCounts = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;
std::vector<NameStatus> read_name_status_z(std::string_view z);
std::map<std::string, NumstatCounts> read_numstat_z(std::string_view z);

// The records of one side in the working tree's top folder `top` (the
// staged one with "--cached", else the working tree against the index),
// whatever git's exit; fails where git refuses the repository.
Result<std::vector<NameStatus>> changed_names(const git::SharedGitConfig& top, bool staged);

// Status and paths come from `git diff --name-status -z`, the counts from a
// second `--numstat -z` run merged by path (git prints one of the two
// formats when asked for both). NUL-separated fields keep paths whole, blanks,
// tabs and unusual characters included; every name is listed in its shown
// form (git::shown_path: as it is where it is UTF-8, else git's quoted form),
// a code file by its real ending; a binary file has no counts. A rename or a
// copy is listed by its new name, which create_commit stages with the side
// it came from.
Result<std::vector<ChangedFile>> list_changed_files_with_stats(const git::SharedGitConfig& git);

// What the commit-message prompt quotes: the changed files that were
// selected or are code files (listing order), and the diff text of each
// selected path (staged, then unstaged, one line of context), cut after 2000
// characters with "\n... (truncated)". A selected path is a name as the
// listing shows it (git::path_from_shown), read from the top folder. The
// repository is found once, and the diffs of all paths come from one git run
// per side (a few for very many paths). A path whose diff cannot be made is
// left out.
struct PromptDiffContext {
  std::vector<ChangedFile> relevant_files;
  std::map<std::string, std::string> file_diffs;
};
Result<PromptDiffContext> get_diff_context_for_prompt(const git::SharedGitConfig& git,
                                                      const std::vector<std::string>& selected);

// Up to three changed code files, fewest changed lines first.
Result<std::vector<std::string>> get_auto_selected_paths(const git::SharedGitConfig& git);

}  // namespace halvo::release
