/*
 * Lists the repository's changed files with their line counts and gathers diffs for a prompt. Each
 * side, staged and working tree, takes two git runs, one for statuses and one for counts, which
 * are joined by the path as git wrote it. The sides are then merged with the staged one first. Git
 * is run from the repository's top folder, because the names it lists are relative to it. Paths
 * leave in their shown form and are converted back before they are handed to git again.
 */
#include "domains/admin/git/release/services/git_diff_service.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/path_diffs.h"
#include "domains/admin/git/shared/git_operations.h"
#include "domains/admin/git/shared/git_output.h"
#include "domains/admin/git/shared/repository_facts.h"
#include "platform/process/tool_output.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

using Counts = NumstatCounts;

// Git writes "-" instead of a number for binary files; a field that does not parse gives nullopt,
// not 0.
std::optional<std::uint64_t> count(std::string_view field) {
  auto n = git::parse_count(field);
  return n ? std::optional<std::uint64_t>(*n) : std::nullopt;
}

// One git run's standard output as git wrote it; a run git refuses (a
// repository of another user, an unreadable configuration) fails with git's
// text.
Result<std::string> git_bytes(const git::SharedGitConfig& top, const std::vector<std::string>& args) {
  auto out = git::run_git(top, args, git::kAsWritten);
  if (!out && !out.error().run) return fail(out.error().error);
  if (!out) return fail(failed_run_text(top, args, *out.error().run));
  return std::move(*out);
}

}  // namespace

std::vector<NameStatus> read_name_status_z(std::string_view z) {
  std::vector<NameStatus> out;
  // The length 1 is needed: built from the literal alone, the view would end at the NUL and be
  // empty.
  auto fields = text::split(z, std::string_view("\0", 1));
  // "M", "a.txt", "R100", "old", "new" gives M for a.txt and then R100 for new with old as its
  // earlier path. The index moves by two for a plain record and by three for a rename or copy.
  for (std::size_t i = 0; i + 1 < fields.size();) {
    const auto& status = fields[i];
    if (status.empty()) {
      ++i;
      continue;
    }
    const bool two_paths = status[0] == 'R' || status[0] == 'C';
    if (two_paths && i + 2 < fields.size()) {
      out.push_back({status, fields[i + 2], fields[i + 1]});
      i += 3;
      continue;
    }
    // A rename or copy cut off after its first path also lands here and is recorded with that
    // path; the step of three then ends the loop.
    out.push_back({status, fields[i + 1], std::nullopt});
    i += two_paths ? 3 : 2;
  }
  return out;
}

std::map<std::string, NumstatCounts> read_numstat_z(std::string_view z) {
  std::map<std::string, Counts> out;
  auto fields = text::split(z, std::string_view("\0", 1));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The path is all after the second tab: a name may hold tabs itself.
    const std::string_view field = fields[i];
    const auto first = field.find('\t');
    if (first == std::string_view::npos) continue;
    const auto second = field.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string path(field.substr(second + 1));
    // For a rename the field ends at the second tab, as in "3\t1\t", and the two names follow as
    // fields of their own. The new name becomes the key, matching the path that read_name_status_z
    // reports.
    if (path.empty() && i + 2 < fields.size()) {
      path = fields[i + 2];  // a rename: the old name, then the new one
      i += 2;
    }
    const auto added = field.substr(0, first), deleted = field.substr(first + 1, second - first - 1);
    out.emplace(std::move(path), Counts{count(added), count(deleted)});
  }
  return out;
}

namespace {

// Both listings of a side are built here, so they cover the same changes. "-z" makes git end names
// with NUL and leave them unquoted, which the readers above rely on.
std::vector<std::string> side_arguments(bool staged, std::string_view format) {
  std::vector<std::string> args{"diff"};
  if (staged) args.push_back("--cached");
  args.insert(args.end(), {std::string(format), "-z"});
  return args;
}

// The files of one side (staged with "--cached", else the working tree).
Result<std::vector<ChangedFile>> side(const git::SharedGitConfig& top, bool staged) {
  HALVO_ASSIGN_OR_RETURN(auto names, changed_names(top, staged));
  HALVO_ASSIGN_OR_RETURN(auto numbers, git_bytes(top, side_arguments(staged, "--numstat")));
  const auto counts = read_numstat_z(numbers);
  std::vector<ChangedFile> files;
  for (auto& record : names) {
    ChangedFile f{git::shown_path(record.path), std::move(record.status), std::nullopt, std::nullopt, std::nullopt,
                  is_code_file_path(record.path)};
    // The lookup uses git's own spelling of the path, not the shown one, so record.path must not
    // be moved from earlier. Without a match both counts stay nullopt.
    if (auto it = counts.find(record.path); it != counts.end()) std::tie(f.lines_added, f.lines_deleted) = it->second;
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace

Result<std::vector<NameStatus>> changed_names(const git::SharedGitConfig& top, bool staged) {
  HALVO_ASSIGN_OR_RETURN(auto names, git_bytes(top, side_arguments(staged, "--name-status")));
  return read_name_status_z(names);
}

Result<fs::path> find_git_dir(const git::SharedGitConfig& git, const fs::path& start) {
  return git::find_git_root(git::git_in_folder(git, start.string()));
}

bool is_code_file_path(std::string_view path) {
  static constexpr std::string_view kEndings[] = {".rs", ".ts", ".tsx", ".js", ".jsx", ".py", ".go", ".java"};
  // Needed because such a name also ends in ".js" and would pass the test below. The folder names
  // rule out generated or fetched code such as "web/dist/app.ts".
  if (path.ends_with(".min.js")) return false;
  for (auto folder : {"dist/", "node_modules/", "target/"})
    if (text::contains(path, folder)) return false;
  return std::any_of(std::begin(kEndings), std::end(kEndings), [&](auto e) { return path.ends_with(e); });
}

Result<fs::path> top_from_working_folder(const git::SharedGitConfig& git) {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return fail(ec.message());
  return find_git_dir(git, cwd);
}

namespace {

// A file changed on both sides appears once, with its staged status and counts. With 5 lines added
// in the index and 2 more in the working tree, it shows 5.
Result<std::vector<ChangedFile>> changed_files_in(const git::SharedGitConfig& top) {
  HALVO_ASSIGN_OR_RETURN(auto files, side(top, true));
  HALVO_ASSIGN_OR_RETURN(auto unstaged, side(top, false));
  std::unordered_set<std::string> listed;
  for (const auto& f : files) listed.insert(f.path);
  for (auto& f : unstaged)
    if (listed.insert(f.path).second) files.push_back(std::move(f));
  return files;
}

}  // namespace

Result<std::vector<ChangedFile>> list_changed_files_with_stats(const git::SharedGitConfig& git) {
  HALVO_ASSIGN_OR_RETURN(auto root, top_from_working_folder(git));
  return changed_files_in(git::git_in_folder(git, root.string()));
}

// Files are relevant when they are code or were selected, but diffs are collected for selected
// paths only. Failing to find the repository or list its changes is an error; a failed diff run
// just leaves file_diffs empty.
Result<PromptDiffContext> get_diff_context_for_prompt(const git::SharedGitConfig& git,
                                                      const std::vector<std::string>& selected) {
  constexpr std::size_t kMaxChars = 2000;
  HALVO_ASSIGN_OR_RETURN(auto root, top_from_working_folder(git));
  const auto top = git::git_in_folder(git, root.string());
  HALVO_ASSIGN_OR_RETURN(auto files, changed_files_in(top));
  PromptDiffContext context;
  const std::unordered_set<std::string> chosen(selected.begin(), selected.end());
  for (auto& f : files)
    if (f.is_code_file || chosen.count(f.path)) context.relevant_files.push_back(std::move(f));
  if (selected.empty()) return context;

  std::vector<std::string> names;
  for (const auto& path : selected) names.push_back(git::path_from_shown(path));
  // A side git cannot be started for leaves every path out.
  auto staged = path_diffs(top, {"--cached", "--unified=1"}, names);
  if (!staged) return context;
  auto unstaged = path_diffs(top, {"--unified=1"}, names);
  if (!unstaged) return context;
  // Index i refers to the same path in `selected`, `names` and both answers, so none of them may
  // be filtered or reordered before this loop.
  for (std::size_t i = 0; i < selected.size(); ++i) {
    const auto& s = (*staged)[i];
    const auto& u = (*unstaged)[i];
    // Both sides must be present and valid UTF-8, or the path gets no entry. Two blank sides pass,
    // and the path is then stored with an empty diff.
    if (!s || !u || !text::is_valid_utf8(*s) || !text::is_valid_utf8(*u)) continue;
    std::string diff;
    if (!text::is_blank(*s)) diff = *s;
    if (!text::is_blank(*u)) diff += (diff.empty() ? "" : "\n") + *u;
    if (text::count_chars(diff) > kMaxChars) {
      std::size_t pos = 0;
      // Walks 2000 characters to find the byte offset of the cut, so no multi-byte character is
      // split. A diff of 2001 characters keeps its first 2000 and gains the marker.
      for (std::size_t n = 0; n < kMaxChars; ++n) text::decode_utf8(diff, pos);
      diff = diff.substr(0, pos) + "\n... (truncated)";
    }
    context.file_diffs[selected[i]] = std::move(diff);
  }
  return context;
}

// Picks up to three code files with the fewest changed lines: totals of 40, 3, 0 and 12 give the
// files with 0, 3 and 12. Unknown counts add as 0, so such files sort to the front, and the stable
// sort keeps ties in listing order.
Result<std::vector<std::string>> get_auto_selected_paths(const git::SharedGitConfig& git) {
  HALVO_ASSIGN_OR_RETURN(auto files, list_changed_files_with_stats(git));
  std::vector<ChangedFile> code;
  for (auto& f : files)
    if (f.is_code_file) code.push_back(std::move(f));
  auto total = [](const ChangedFile& f) { return f.lines_added.value_or(0) + f.lines_deleted.value_or(0); };
  std::stable_sort(code.begin(), code.end(), [&](const auto& a, const auto& b) { return total(a) < total(b); });
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < code.size() && i < 3; ++i) paths.push_back(code[i].path);
  return paths;
}

}  // namespace halvo::release
