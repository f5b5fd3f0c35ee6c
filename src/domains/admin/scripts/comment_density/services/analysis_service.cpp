/*
 * Measures what share of a file's lines are comments, as a percentage, and checks a batch request
 * before such measuring. The two public functions share the stat helper and the not-found error
 * but stand apart: the first rejects a whole request with an error, while the second never fails
 * and puts its outcome in the status of the FileAnalysis it returns. A file goes through stat, the
 * size limit, reading and the UTF-8 check before its lines are counted, and the first step that
 * stops it decides the status.
 */
#include "domains/admin/scripts/comment_density/services/analysis_service.h"

#include <sys/stat.h>

#include <cmath>

#include "domains/admin/scripts/comment_density/services/comment_scanner.h"
#include "platform/files/read_file.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

// Serves both callers: validation returns it as its own error, and analyze_file_density takes the
// AnalysisError out of it with error() to build a per-file status.
std::unexpected<AnalysisError> not_found(const std::string& path) {
  return analysis_error(AnalysisErrorKind::NotFound, "File not found: " + path);
}

// The file's metadata; a text holding NUL would name a shorter path and so
// names nothing.
bool stat_path(const std::string& path, struct stat& st) {
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

// Turns an error into an ordinary result, so one bad file can stand in a list beside good ones.
// Size, line counts and density keep their initial values.
FileAnalysis failed(const std::string& path, const AnalysisError& e) {
  FileAnalysis r;
  r.path = path;
  r.file_type = "unknown";
  r.status = AnalysisStatus::error(display_text(e));
  return r;
}

}  // namespace

// Stops at the first fault in request order. The size limit is checked after the paths, so a
// request with both a missing file and a zero limit is answered with the missing file.
DensityResult<void> validate_analysis_request(const AnalysisRequest& request) {
  if (request.file_paths.empty()) return invalid_input("No file paths provided");
  for (const auto& path : request.file_paths) {
    // Tested before stat, so a blank path gets its own message instead of "File not found".
    if (text::is_blank(path)) return invalid_input("File path cannot be empty");
    struct stat st{};
    if (!stat_path(path, st)) return not_found(path);
  }
  if (request.config.min_file_size == 0) return invalid_input("Minimum file size must be greater than 0");
  return {};
}

// Repeats the stat even for a validated path, because the file may have gone since then and its
// size is needed here anyway.
FileAnalysis analyze_file_density(const std::string& path, const AnalysisConfig& config) {
  struct stat st{};
  if (!stat_path(path, st)) return failed(path, not_found(path).error());
  auto size = static_cast<std::uint64_t>(st.st_size);
  // The limit is inclusive: with min_file_size 100, a file of 99 bytes is skipped and one of 100
  // is analysed. The comparison comes before the read, so a skipped file is never opened. Under a
  // limit of at least 1, which validation demands, an empty file ends here.
  if (size < config.min_file_size) {
    FileAnalysis r;
    r.path = path;
    r.size = size;
    r.file_type = "skipped";
    r.status = AnalysisStatus::skipped("File too small");
    return r;
  }
  auto bytes = files::read_file_bytes(path);
  if (!bytes) return failed(path, AnalysisError{AnalysisErrorKind::IoError, files::os_error_text(bytes.error())});
  // The whole content must be valid; a single bad sequence gives the file an error status and no
  // counts.
  if (!text::is_valid_utf8(*bytes))
    return failed(path, AnalysisError{AnalysisErrorKind::IoError, "stream did not contain valid UTF-8"});

  // The path is passed along because its extension picks the comment rules; the content has no say
  // in the language.
  ScanResult scan = count_comment_lines(*bytes, path);
  FileAnalysis r;
  r.path = path;
  r.size = size;
  r.total_lines = scan.total_lines;
  r.comment_lines = scan.comment_lines;
  // Guards the division, so a text without lines keeps the initial density. The ratio is scaled by
  // 100 for the percentage and by another 100 to round at two decimals: 1 comment line of 3 gives
  // 3333.33, rounded to 3333, and so 33.33.
  if (scan.total_lines > 0)
    r.density = std::round(static_cast<double>(scan.comment_lines) / static_cast<double>(scan.total_lines) * 100.0 *
                           100.0) /
                100.0;
  r.file_type = std::move(scan.language);
  r.status = AnalysisStatus::success();
  return r;
}

}  // namespace halvo::comment_density
