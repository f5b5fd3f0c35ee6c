#pragma once
// The files of a directory analysis: the project root, the glob sets and the
// walk of the request's roots.
//
// Relative roots are resolved against the project root (the nearest folder
// upward from the working directory that holds both "package.json" and
// "src-vessa"), then against the working directory. A file is collected when
// its extension is one the walk reads and, with its path taken relative to the
// project root and relative to its root ("/" as separator), it matches no
// exclude pattern and some include pattern.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/comment_density/models/analysis_error.h"
#include "domains/admin/code_analysis/comment_density/models/requests.h"
#include "support/glob.h"

namespace halvo::comment_density {

namespace fs = std::filesystem;

// The process's working directory, or "." when it cannot be read.
fs::path working_directory();

// True when `folder` holds entries named "package.json" and "src-vessa"
// (of any kind, links followed).
bool is_project_root(const fs::path& folder);

// Upward from `start` (lexically, by dropping the last component) to the first
// folder that is a project root; `start` itself when there is none.
fs::path find_project_root_from(const fs::path& start);
// find_project_root_from(working_directory()); never fails.
fs::path find_project_root();

// A path as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string path_text(std::string_view native);
inline std::string path_text(const std::string& s) { return path_text(std::string_view(s)); }
inline std::string path_text(const char* s) { return path_text(std::string_view(s)); }
inline std::string path_text(const fs::path& p) { return path_text(std::string_view(p.native())); }

// The file types get_supported_file_types announces (12, fixed order).
const std::vector<std::string>& comment_density_extensions();
// The include and exclude lists of a request whose lists are empty and that
// asks for the defaults.
const std::vector<std::string>& default_include_patterns();
const std::vector<std::string>& default_exclude_patterns();

// Compiles the patterns into one set (an empty list matches nothing). Fails
// with InvalidInput "Invalid glob pattern {p}: {why}" at the first pattern that
// does not compile, "Failed to build globset: {why}" when they cannot be joined.
Result<glob::GlobSet> build_globset(const std::vector<std::string>& patterns);

// The files of a directory request, root after root in walk order (a file
// reached through two roots appears twice). Fails with InvalidInput on a bad
// pattern, and with the "No files matched. cwd=..." text, which names the
// resolved roots, the lists in use and the walk's counters, when nothing was
// collected.
Result<std::vector<std::string>> walk_comment_density_roots(const DirectoryAnalysisRequest& request);

}  // namespace halvo::comment_density
