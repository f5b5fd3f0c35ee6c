#pragma once
// Figures of the commits since a release or a date: how many, how many files
// and lines they changed (from git's change summary of each commit) and who
// wrote them.
#include <optional>
#include <string>
#include <string_view>

#include "domains/admin/scripts/git/release/models/release_records.h"
#include "domains/admin/scripts/git/release/services/git_service.h"
#include "support/result.h"

namespace halvo::release {

// Adds the figures of git's summary lines in `stat` ("2 files changed, 10
// insertions(+), 3 deletions(-)") to `stats`.
void add_change_summary(std::string_view stat, ReleaseStats& stats);

// The current directory's history since `since` (git's --since) and within
// `range`, all of it when neither, read in one `git log` pass with git's
// change summary of each commit. Fails when git cannot be started or is ended
// at the git runner's time limit; git failing otherwise (no repository, a bad
// date) gives zeros.
Result<ReleaseStats> release_stats(const std::optional<std::string>& since,
                                   const std::optional<CommitRange>& range = std::nullopt);

// The figures since a version: the commits after the tag it names (see
// version_tag_ref) up to HEAD; a value that names no tag is a date for git's
// --since, as given; none, the whole history.
Result<ReleaseStats> release_stats_from(const std::optional<std::string>& from_version);

}  // namespace halvo::release
