#include "domains/admin/scripts/git/release/services/release_stats.h"

#include <algorithm>

#include "domains/admin/scripts/git/release/services/git_service.h"
#include "domains/admin/scripts/git/shared/git_operations.h"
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
  auto commits = read_commit_log(std::nullopt, since);
  if (!commits) return fail(commits.error());
  ReleaseStats stats;
  stats.total_commits = commits->size();
  for (const auto& commit : *commits) {
    if (std::find(stats.contributors.begin(), stats.contributors.end(), commit.author) == stats.contributors.end())
      stats.contributors.push_back(commit.author);
    auto shown = run_release_git({"show", "--stat", "--format=", commit.hash});
    if (shown) add_change_summary(out_text(*shown), stats);
  }
  return stats;
}

}  // namespace halvo::release
