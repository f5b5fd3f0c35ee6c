#pragma once
// Figures of the commits since a release or a date: how many, how many files
// and lines they changed (from git's change summary of each commit) and who
// wrote them.
#include <optional>
#include <string>
#include <string_view>

#include "domains/admin/git/release/models/release_records.h"
#include "domains/admin/git/release/services/git_service.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// Adds the figures of git's per-file counts in `numstat` (`--numstat` lines
// "ADDED<TAB>DELETED<TAB>PATH", "-" for the counts of a binary file) to
// `stats`: one file per line, a count that is no number adding nothing.
void add_file_counts(std::string_view numstat, ReleaseStats& stats);

// The current directory's history since `since` (git's --since) and within
// `range`, all of it when neither, read in one `git log` pass with git's
// per-file counts of each commit. Fails when git cannot be started, and with
// read_history's text when git refuses the run; no history to read (no
// repository, a branch without commits, a date after every commit) gives
// zeros.
Result<ReleaseStats> release_stats(const Outside& outside, const std::optional<std::string>& since,
                                   const std::optional<CommitRange>& range = std::nullopt);

// The figures since a version: the commits after the tag it names (see
// version_tag_ref) up to HEAD; a value that names no tag is a date for git's
// --since, as given; none, the whole history.
Result<ReleaseStats> release_stats_from(const Outside& outside, const std::optional<std::string>& from_version);

}  // namespace halvo::release
