#include "domains/admin/scripts/git/release/services/release_stats.h"

#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/shared/git_operations.h"
#include "domains/admin/scripts/git/shared/git_process.h"
#include "support/json/numbers.h"
#include "support/text/text.h"

namespace halvo::release {

namespace {

std::uint64_t number_or_zero(std::string_view s) {
  auto n = git::parse_count(s);
  return n ? *n : 0;
}

}  // namespace

void add_change_summary(std::string_view stat, ReleaseStats& stats) {
  for (auto line : text::lines(stat)) {
    auto at = line.find("files changed");
    if (at == std::string_view::npos) at = line.find("file changed");
    if (at == std::string_view::npos) continue;
    stats.files_changed += number_or_zero(text::trim(line.substr(0, at)));
    auto words = text::split_whitespace(line);
    for (auto& w : words)
      if (w.ends_with(',')) w.pop_back();
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "insertions(+)" || words[i] == "insertion(+)") stats.lines_added += number_or_zero(words[i - 1]);
      if (words[i] == "deletions(-)" || words[i] == "deletion(-)") stats.lines_deleted += number_or_zero(words[i - 1]);
    }
  }
}

Result<ReleaseStats> release_stats(const std::optional<std::string>& since) {
  // One pass over the history: each commit's log line (the record
  // read_commit_log reads) after a NUL, then git's change summary of that
  // commit, the same summary `git show --stat` ends with. Merges are
  // summarised as `git show` does (against the first parent); the root
  // commit against the empty tree.
  std::vector<std::string> args{"log",    std::string("--pretty=format:%x00") + std::string(kCommitLineFormat),
                                "--date=short", "--root", "--shortstat", "--diff-merges=dense-combined"};
  if (since) args.insert(args.end(), {"--since", *since});
  auto log = run_release_git(args);
  if (!log) return fail(log.error());
  if (log->timed_out)
    return fail(fmt::format("Git command '{}' failed: timed out after {} s", git::git_command_text(args),
                            json::display_f64(static_cast<double>(git::git_local_time_limit().count()) / 1000)));
  const auto out = out_text(*log);

  ReleaseStats stats;
  std::unordered_set<std::string> seen;
  std::string_view rest = out;
  while (!rest.empty()) {
    // One record: from after a NUL to the next NUL (or the end).
    if (rest.front() == '\0') rest.remove_prefix(1);
    const auto next = rest.find('\0');
    const std::string_view record = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);
    const auto line_end = record.find('\n');
    auto line = record.substr(0, line_end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto commit = commit_from_line(line);
    if (!commit) continue;
    ++stats.total_commits;
    if (seen.insert(commit->author).second) stats.contributors.push_back(std::move(commit->author));
    if (line_end != std::string_view::npos) add_change_summary(record.substr(line_end + 1), stats);
  }
  return stats;
}

}  // namespace halvo::release
