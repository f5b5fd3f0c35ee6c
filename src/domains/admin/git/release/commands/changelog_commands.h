#pragma once
// The changelog commands (their rows are in release/commands.cpp).
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/release/models/change_type.h"
#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

Result<std::string> parse_change_type(std::string word);
Result<std::string> get_change_type_title(ChangeType type);
// The commit texts are not read: each entry carries the front end's
// placeholder values and the text as its message.
Result<std::string> parse_commits_to_changes(std::vector<std::string> commits);
Result<std::string> generate_version_changelog(std::string version, std::vector<ChangeEntry> changes);
// Reads the history with git.
Result<std::string> generate_changelog(const Outside& outside, std::optional<std::string> from,
                                       std::optional<std::string> to);
// Acknowledges only: CHANGELOG.md is written by the release run.
Result<std::string> update_changelog_file_command(std::string changelog);

}  // namespace halvo::release
