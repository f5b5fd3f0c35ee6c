#include "domains/admin/git/release/services/release_stats.h"

#include <string_view>
#include <unordered_set>

#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/shared/git_operations.h"
#include "domains/admin/git/shared/git_output.h"
#include "support/result.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

void add_file_counts(std::string_view numstat, ReleaseStats& stats) {
  for (auto line : text::lines(numstat)) {
    // "ADDED<TAB>DELETED<TAB>PATH"; a binary file has "-" for both counts.
    auto first = line.find('\t');
    if (first == std::string_view::npos) continue;
    auto second = line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    ++stats.files_changed;
    stats.lines_added += git::parse_count(line.substr(0, first)).value_or(0);
    stats.lines_deleted += git::parse_count(line.substr(first + 1, second - first - 1)).value_or(0);
  }
}

Result<ReleaseStats> release_stats(const Outside& outside, const std::optional<std::string>& since, const std::optional<CommitRange>& range) {
  // One pass over the history: each commit as a NUL, its hash and its author
  // each ended by a NUL, then git's counts of each file of that commit, the
  // figures `git show --stat` sums up. Merges are counted as `git show` does
  // (against the first parent); the root commit against the empty tree.
  std::vector<std::string> args{"log",    "--pretty=format:%x00%H%x00%an%x00", "--root", "--numstat",
                                "--diff-merges=dense-combined"};
  if (since) args.insert(args.end(), {"--since", *since});
  if (range) args.insert(args.end(), {range->from + ".." + range->to, "--"});
  HALVO_ASSIGN_OR_RETURN(auto log, read_history(outside, args));
  if (!log) return ReleaseStats{};

  ReleaseStats stats;
  std::unordered_set<std::string> seen;
  // For each commit its hash, its author and the summary that follows.
  const auto fields = git::nul_records(*log, 3, git::NulAt::field_start);
  for (std::size_t i = 0; i < fields.size(); i += 3) {
    if (fields[i].empty()) continue;
    auto author = git::decode_lossy(fields[i + 1]);
    ++stats.total_commits;
    if (seen.insert(author).second) stats.contributors.push_back(std::move(author));
    add_file_counts(fields[i + 2], stats);
  }
  return stats;
}

Result<ReleaseStats> release_stats_from(const Outside& outside, const std::optional<std::string>& from_version) {
  if (!from_version) return release_stats(outside, std::nullopt);
  if (auto tag = version_tag_ref(outside, *from_version)) return release_stats(outside, std::nullopt, CommitRange{*tag});
  return release_stats(outside, from_version);
}

}  // namespace halvo::release
