/*
 * Measures the comment density of files, one by one or as a list spread over workers. A file
 * passes through the same gates on both routes: its size is compared with the minimum, its bytes
 * are read and checked as UTF-8, and its lines are counted. Whatever goes wrong with a file ends
 * up in its own record, so a list always yields one record per path, in the order given. Only
 * validate_analysis_request reports a failure to the caller.
 */
#include "domains/admin/code_analysis/comment_density/services/analysis_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "domains/admin/code_analysis/comment_density/services/comment_scanner.h"
#include "platform/files/folder_spread.h"
#include "platform/files/read_file.h"
#include "platform/shell/spread.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

std::unexpected<Error> not_found(const std::string& path) {
  return fail(ErrorKind::NotFound, "File not found: " + text::quoted_start(path));
}

// The file's metadata; a text holding NUL would name a shorter path and so
// names nothing.
bool stat_path(const std::string& path, struct stat& st) {
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

// The size is left at 0 even when it was known, for instance for a file with invalid UTF-8.
FileAnalysis failed(const std::string& path, const Error& e) {
  FileAnalysis r;
  r.path = path;
  r.file_type = "unknown";
  r.status = AnalysisStatus::error(display_text(e));
  return r;
}

FileAnalysis too_small(const std::string& path, std::uint64_t size) {
  FileAnalysis r;
  r.path = path;
  r.size = size;
  r.file_type = "skipped";
  r.status = AnalysisStatus::skipped("File too small");
  return r;
}

// The record of a file whose bytes were read whole.
FileAnalysis measured(const std::string& path, std::uint64_t size, std::string_view bytes) {
  // Checked before counting, so the scanner only gets valid UTF-8.
  if (!text::is_valid_utf8(bytes))
    return failed(path, Error(ErrorKind::Io, "stream did not contain valid UTF-8"));
  ScanResult scan = count_comment_lines(bytes, path);
  FileAnalysis r;
  r.path = path;
  r.size = size;
  r.total_lines = scan.total_lines;
  r.comment_lines = scan.comment_lines;
  // An empty file keeps density 0 and avoids a division by zero. The factor 100 is applied twice,
  // once for percent and once for two decimals: 1 comment line of 3 gives 3333.33, rounded to
  // 3333, then 33.33.
  if (scan.total_lines > 0)
    r.density = std::round(static_cast<double>(scan.comment_lines) / static_cast<double>(scan.total_lines) * 100.0 *
                           100.0) /
                100.0;
  r.file_type = std::move(scan.language);
  r.status = AnalysisStatus::success();
  return r;
}

// Paths in a run of one folder handed to one worker at a time: enough to pay
// for opening the folder, few enough to keep every worker busy.
constexpr std::size_t kRunLength = 48;

}  // namespace

// Stops at the first path that fails, so the message names just one. A file can still vanish
// afterwards; the analysis then records that as its error.
Result<void> validate_analysis_request(const AnalysisRequest& request) {
  if (request.file_paths.empty()) return invalid_input("No file paths provided");
  for (const auto& path : request.file_paths) {
    if (text::is_blank(path)) return invalid_input("File path cannot be empty");
    struct stat st{};
    if (!stat_path(path, st)) return not_found(path);
  }
  if (request.config.min_file_size == 0) return invalid_input("Minimum file size must be greater than 0");
  return {};
}

FileAnalysis analyze_file_density(const std::string& path, const AnalysisConfig& config) {
  struct stat st{};
  if (!stat_path(path, st)) return failed(path, not_found(path).error());
  auto size = static_cast<std::uint64_t>(st.st_size);
  // The minimum itself is accepted: with 100, a file of 99 bytes is skipped and one of 100 is
  // measured.
  if (size < config.min_file_size) return too_small(path, size);
  auto bytes = files::read_file_bytes(path);
  if (!bytes) return failed(path, Error(ErrorKind::Io, bytes.error().text()));
  return measured(path, size, *bytes);
}

// The list is sized beforehand and each call writes only the slot of its own index, so the workers
// need no lock and the order of completion doesn't matter.
std::vector<FileAnalysis> analyze_files_density(const std::vector<std::string>& paths, const AnalysisConfig& config) {
  std::vector<FileAnalysis> out(paths.size());
  files::read_in_folder_runs(paths, kRunLength, [&](std::size_t i, files::FolderReader& folder, std::string_view name,
                                                    std::string& bytes) {
    const std::string& path = paths[i];
    // No result here means the quick read through the open folder failed. The file is then tried
    // again by its full path, which either succeeds or produces the error record.
    auto file = folder.read(name, bytes, config.min_file_size);
    if (!file)
      out[i] = analyze_file_density(path, config);
    else if (!file->read)
      out[i] = too_small(path, file->size);
    else
      out[i] = measured(path, file->size, bytes);
  });
  return out;
}

}  // namespace halvo::comment_density
