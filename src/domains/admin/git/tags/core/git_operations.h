#pragma once
// The tag manager's git component: the tag primitives (list remotes, list
// tags with local and remote presence, delete a tag locally and on the
// configured remotes), each through the shared runner's git::run_git and
// git::ask_git with the manager's settings (tag_git_config).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/shared/git_runner.h"
#include "domains/admin/git/tags/models/manager_config.h"
#include "domains/admin/git/tags/models/operation_result.h"
#include "domains/admin/git/tags/models/tag_info.h"

namespace halvo::tags {

// The ten fields of the tag listing joined by "|", the object type last: the
// format as the command line shows it in a dry run. A real run asks for the
// same fields each ended by a NUL.
extern const std::string_view kTagListingFormat;

// The shared runner's settings for the configured repository (or the
// current directory), dry run included.
git::SharedGitConfig tag_git_config(const TagManagerConfig& config);
// The same in `folder`, never a dry run.
git::SharedGitConfig tag_git_config(const TagManagerConfig& config, const std::string& folder);

// The options of the manager's reads: the current directory read first,
// also where a repository is configured, so that one that cannot be read is
// an error (kind Io) before anything runs.
extern const git::GitRunOptions kTagRead;

// git's refusal in the tag manager's words: "IO error: TEXT" (Io), else
// "Git command failed: COMMAND - WORDS" with the refusal's kind.
Error tag_git_error(const git::GitRefusal& refusal);

// Whether `git rev-parse --git-dir` succeeds (always true in a dry run).
bool check_tag_repository(const TagManagerConfig& config);

// git's remotes, one name a line; "origin" alone when git lists none.
TagResult<std::vector<std::string>> list_git_remotes(const TagManagerConfig& config);

// One line of the "|"-joined listing, the form a dry run's command text
// takes; nothing when it has fewer than nine fields. A tenth field is the type of the object the tag names: "tag" for an
// annotated tag, "commit" (or another type) for a lightweight one; a line
// without it is not annotated.
std::optional<TagInfo> parse_tag_line(std::string_view line);

// git's default date form ("Mon Jan 15 10:30:00 2024 +0100") as UTC.
std::optional<TagTime> parse_creator_date(std::string_view text);

// Every tag, local and on the remotes git lists, newest first. A remote that
// cannot be reached adds nothing; one that does not answer within git's
// network time limit fails the listing with that error.
TagResult<std::vector<TagInfo>> list_git_tags(const TagManagerConfig& config);

// Deletes the tags locally and on each configured remote, one result per
// name in the given order. Git runs once per batch of a few hundred names:
// `git tag -d` for the tags that exist here (a tag counts as deleted when it
// is gone afterwards), and per remote one reference listing and `git push
// --porcelain --delete` of the full names the remote holds (a tag counts as
// deleted there when git reports it so). Never fails; a name git would read
// as an option or refuse as a reference is not run at all and its result
// carries the reason as its error message (a refused remote: every result).
std::vector<TagOperationResult> delete_tags_everywhere(const TagManagerConfig& config,
                                                       const std::vector<std::string>& names);
// The same for one tag.
TagOperationResult delete_tag_everywhere(const TagManagerConfig& config, const std::string& name);

}  // namespace halvo::tags
