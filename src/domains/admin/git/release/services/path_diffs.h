#pragma once
// The diff of each of many paths, as `git diff OPTIONS -- PATH` prints it for
// that path alone, from one git run for all of them (a few for very many
// paths: git's command line is cut into batches). The run prints the files in
// git's order, each file's part starting at its "diff --git" line; a list of
// the files the run saw (its NUL-separated raw records) tells which part is
// which file, and each path gets the parts of the files it names: the file
// itself, or every file below a folder. Renames are not looked for, so each
// file's part stands alone, as in the run for that one path.
//
// A path that cannot be read against the top folder by those rules alone (an
// absolute one, one that climbs out of it) and every path of a batch whose
// joint run git refuses or whose output does not read as described get a run
// of their own, as before.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/shared/git_runner.h"
#include "support/result.h"

namespace halvo::release {

// `git diff OPTIONS -- PATH` in `top` (the working tree's top folder) for
// each of `paths` (git's bytes; each taken literally, never as a pattern):
// its standard output, or none where that run would not have exited with 0.
// Fails with the runner's text when git cannot be started.
Result<std::vector<std::optional<std::string>>> path_diffs(const git::SharedGitConfig& top,
                                                           const std::vector<std::string>& options,
                                                           const std::vector<std::string>& paths);

// The parts of a `git diff --patch-with-raw -z --no-renames` output: each
// file's path (as git wrote it) with its part of the patch, in order; none
// where the output does not read as one part per listed file.
struct FileDiff {
  std::string_view path;
  std::string_view patch;
};
std::optional<std::vector<FileDiff>> split_file_diffs(std::string_view out);

}  // namespace halvo::release
