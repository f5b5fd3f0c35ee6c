#include "domains/admin/scripts/git/release/services/release_stats.h"

#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/shared/git_operations.h"
#include "domains/admin/scripts/git/shared/git_output.h"
#include "domains/admin/scripts/git/shared/git_process.h"
#include "support/json/numbers.h"
#include "support/text/text.h"

namespace halvo::release {

void add_change_summary(std::string_view stat, ReleaseStats& stats) {
  for (auto line : text::lines(stat)) {
    auto at = line.find("files changed");
    if (at == std::string_view::npos) at = line.find("file changed");
    if (at == std::string_view::npos) continue;
    // A figure that is no count adds nothing.
    stats.files_changed += git::parse_count(text::trim(line.substr(0, at))).value_or(0);
    auto words = text::split_whitespace(line);
    for (auto& w : words)
      if (w.ends_with(',')) w.pop_back();
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "insertions(+)" || words[i] == "insertion(+)")
        stats.lines_added += git::parse_count(words[i - 1]).value_or(0);
      if (words[i] == "deletions(-)" || words[i] == "deletion(-)")
        stats.lines_deleted += git::parse_count(words[i - 1]).value_or(0);
    }
  }
}

Result<ReleaseStats> release_stats(const std::optional<std::string>& since, const std::optional<CommitRange>& range) {
  // One pass over the history: each commit as a NUL, its hash and its author
  // each ended by a NUL, then git's change summary of that commit, the same
  // summary `git show --stat` ends with. Merges are summarised as `git show`
  // does (against the first parent); the root commit against the empty tree.
  std::vector<std::string> args{"log",    "--pretty=format:%x00%H%x00%an%x00", "--root", "--shortstat",
                                "--diff-merges=dense-combined"};
  if (since) args.insert(args.end(), {"--since", *since});
  if (range) args.insert(args.end(), {range->from + ".." + range->to, "--"});
  auto log = run_release_git(args);
  if (!log) return fail(log.error());
  if (log->timed_out)
    return fail(fmt::format("Git command '{}' failed: timed out after {} s", git::git_command_text(args),
                            json::display_f64(static_cast<double>(git::git_local_time_limit().count()) / 1000)));

  ReleaseStats stats;
  std::unordered_set<std::string> seen;
  // For each commit its hash, its author and the summary that follows.
  const auto fields = git::nul_records(log->out, 3, git::NulAt::field_start);
  for (std::size_t i = 0; i < fields.size(); i += 3) {
    if (fields[i].empty()) continue;
    auto author = git::decode_lossy(fields[i + 1]);
    ++stats.total_commits;
    if (seen.insert(author).second) stats.contributors.push_back(std::move(author));
    add_change_summary(git::decode_lossy(fields[i + 2]), stats);
  }
  return stats;
}

Result<ReleaseStats> release_stats_from(const std::optional<std::string>& from_version) {
  if (!from_version) return release_stats(std::nullopt);
  if (auto tag = version_tag_ref(*from_version)) return release_stats(std::nullopt, CommitRange{*tag});
  return release_stats(from_version);
}

}  // namespace halvo::release
