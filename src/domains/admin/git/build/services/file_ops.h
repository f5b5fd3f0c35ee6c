#pragma once
// The file operations of the build tools, each with fixed error texts that
// name the path as it was passed. Relative paths are taken from the current
// directory.
//
// Folders the build tools write to or empty are confined to the working
// directory and the updater directory of the UPDATER_DIST_DIR setting (when
// set and not empty): an
// empty path, one outside them, the working directory itself and its
// ancestors, the home folder and folders holding .git are refused.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domains/admin/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo::env {
class Settings;
}

namespace halvo::build {

// The resolved path of a file or folder the build tools may write.
Result<std::filesystem::path> confine_build_write(std::string_view path, const env::Settings& settings);

// Removes every entry of `dir` whose name is not one of `keep` and answers
// the removed names in listing order; stops at the first entry that cannot
// be removed. Names in both are in the form the listings show a name in
// (git::shown_path): a name that is not UTF-8 in git's quoted form.
Result<std::vector<std::string>> clean_directory(const std::string& dir, const std::vector<std::string>& keep,
                                                 const env::Settings& settings);

using CopyPair = std::pair<std::string, std::string>;  // source, destination

// Copies every pair (destination folders created, an existing destination
// replaced); all pairs are tried, and any failure fails the whole call with
// "Some files failed to copy: " and the failures joined by "; ".
Result<std::vector<FileCopyResult>> copy_files(const std::vector<CopyPair>& pairs, const env::Settings& settings);

// The path names a regular file that can be opened for reading.
Status validate_readable_file(const std::string& path);
// The length the file system reports, following links.
Result<std::uint64_t> file_size_of(const std::string& path);
// A folder exists at the path afterwards (created with its parents).
Status ensure_directory(const std::string& path);

}  // namespace halvo::build
