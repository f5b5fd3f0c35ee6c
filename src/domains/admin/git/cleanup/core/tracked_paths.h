#pragma once
// The tracked files under each of the clean-up's patterns, as
// `git ls-files -z -- PATTERN` lists them (git's pathspec rules, the index's
// order), read from one git run for all patterns.
//
// Plain patterns (literal text with `*` and `?`, no pathspec magic, no `[`,
// `\`, `..`, `.` or empty segments, no leading `/`) are decided here from the
// one listing, as git decides them: the pattern names the path or a folder
// above it, or, from its first wildcard on, matches the rest of the path with
// `*` and `?` crossing `/`. Every other pattern gets a git run of its own, as
// do all of them when the joint run fails or the settings change how git
// reads pathspecs (GIT_*_PATHSPECS).
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/shared/git_runner.h"

namespace halvo::env {
class Settings;
}

namespace halvo::cleanup {

// The paths of each pattern in turn, each in the form the listings show a
// name in (git::shown_path); none for a pattern git cannot list.
std::vector<std::vector<std::string>> tracked_paths_by_pattern(const std::vector<std::string>& patterns,
                                                               const git::SharedGitConfig& git,
                                                               const env::Settings& settings);

// One git run for one pattern: its paths, none when git cannot list them.
std::vector<std::string> tracked_paths_of(const std::string& pattern, const git::SharedGitConfig& git);

// Whether `pattern` is plain (see above), and whether it matches `path`.
bool is_plain_pathspec(std::string_view pattern);
bool plain_pathspec_matches(std::string_view pattern, std::string_view path);

}  // namespace halvo::cleanup
