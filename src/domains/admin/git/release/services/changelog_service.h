#pragma once
// The changelog of the developed project: one Markdown block rendered from
// the whole commit history, and that block put on top of CHANGELOG.md.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/release/models/git_records.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// The block for commits (newest first) on `date`: title, date line, the
// breaking changes, one section per change type in a fixed order, the
// contributors (in order of first appearance) and the footer.
Result<std::string> render_changelog_text(const std::vector<CommitInfo>& commits,
                                          const std::optional<std::string>& to_version, const std::string& date);

// The block for the current directory's history, dated today (UTC). Where
// `from_version` names a tag (see version_tag_ref), the commits after it up
// to the tag `to_version` names, or to HEAD when it names none; otherwise the
// whole history.
Result<std::string> render_changelog(const Outside& outside, const std::optional<std::string>& from_version,
                                     const std::optional<std::string>& to_version);

// Where an existing path lies against the repository git names for the
// current directory: its canonical path and the root, both with "/"
// separators, and whether the path is the root or below it (compared folder
// by folder). Fails with the system's text, git's start error, or "Failed to
// get Git repository root" when git exits with a non-zero code.
struct RepositoryPlacement {
  std::string path;
  std::string root;
  bool inside = false;
};
Result<RepositoryPlacement> place_in_repository(const Outside& outside, const std::filesystem::path& candidate);
// The same, reported as the console line "🔍 Path check: 'PATH' starts with
// 'ROOT' = true" (or false).
Result<RepositoryPlacement> is_path_in_git_repository(const Outside& outside, const std::filesystem::path& candidate);

// Puts `entry` on top of "CHANGELOG.md" or else "../CHANGELOG.md", the first
// of them that exists and lies inside the repository's working tree (its
// canonical path below the root git names, compared folder by folder); with
// neither, a new "CHANGELOG.md" here (a file there that lies outside the
// repository is refused, not replaced). The old content follows after a
// blank line. Written through a temporary file.
Status update_changelog_file(const Outside& outside, const std::string& entry);

}  // namespace halvo::release
