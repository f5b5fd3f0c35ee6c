/*
 * Answers the comment-density commands. Each analysis goes through the same stages: the paths are
 * settled, the files are measured into one record each, and the summaries and metadata are
 * computed from those records. A file that can't be read becomes a record with an Error status and
 * does not stop the run; only a bad request or a failed walk fails the command. The helpers return
 * typed results, and the outer functions turn them into answer text or into the JSON rejection.
 */
#include "domains/admin/code_analysis/comment_density/register.h"

#include <algorithm>

#include "domains/admin/code_analysis/comment_density/services/analysis_service.h"
#include "domains/admin/code_analysis/comment_density/services/density_metadata.h"
#include "domains/admin/code_analysis/comment_density/services/density_summary.h"
#include "domains/admin/code_analysis/comment_density/services/directory_service.h"
#include "domains/admin/code_analysis/comment_density/services/documentation_standards.h"
#include "domains/admin/code_analysis/comment_density/services/export_service.h"
#include "domains/admin/code_analysis/comment_density/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"
#include "support/time/calendar.h"
#include "support/time/clock.h"

namespace halvo::comment_density {
namespace {

std::int64_t now_seconds(const time::Clock& clock) { return time::unix_seconds(clock.now()); }

// Skipped files are not errors: statuses Success, Skipped, Error give 1.
std::uint64_t error_count(const std::vector<FileAnalysis>& records) {
  return static_cast<std::uint64_t>(std::count_if(records.begin(), records.end(), [](const FileAnalysis& r) {
    return r.status.kind == AnalysisStatus::Kind::Error;
  }));
}

// The ten records of highest density, equal densities in walk order.
std::vector<FileAnalysis> worst_files(const std::vector<FileAnalysis>& records) {
  // Positions are sorted instead of records, so no more than ten records are copied and the
  // caller's list keeps its order.
  std::vector<std::size_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // With fewer than ten records all of them are returned; with none, the result is empty.
  std::size_t n = std::min<std::size_t>(10, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                    [&](std::size_t a, std::size_t b) {
                      // partial_sort does not keep equal elements in order, so the position
                      // decides ties. Densities 5, 40, 40 give the positions 1, 2, 0.
                      if (records[a].density != records[b].density) return records[a].density > records[b].density;
                      return a < b;
                    });
  std::vector<FileAnalysis> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(records[order[i]]);
  return out;
}

// The failure's text becomes the whole JSON rejection, so the kind travels inside the text and the
// caller of the command can still tell the kinds apart.
template <class T>
Result<std::string> answer(Result<T> r) {
  if (!r) return fail(rejection_text(r.error()));
  return shell::answer(*r);
}

// Room for the answer text of a directory analysis, a little more than it
// takes: each file's record is its path and texts with a hundred-odd bytes of
// keys and figures.
std::size_t answer_room(const DirectoryAnalysisResult& r) {
  // The fixed part leaves space for the summaries, the worst files and the metadata. For 1000
  // files, each with a 60-byte path, a 10-byte type and no status text, the sum is 16384 + 1000 *
  // 230 = 246384 bytes. It is only an estimate: a longer text makes the string grow and stays
  // correct.
  std::size_t room = 16 * 1024;
  for (const auto& f : r.all_files) room += f.path.size() + f.file_type.size() + f.status.text.size() + 160;
  return room;
}

// A large tree's answer is megabytes: its room is taken once and the text
// written into it.
Result<std::string> directory_answer(Result<DirectoryAnalysisResult> r) {
  if (!r) return fail(rejection_text(r.error()));
  std::string out;
  out.reserve(answer_room(*r));
  json::append_text(out, *r);
  return out;
}

// Validation comes first and ends the call on failure, so no file is measured for a bad request
// and the time spent checking is not counted. The end is read after the summary, which therefore
// falls within the measured time.
Result<AnalysisResult> analyze_files(const time::Clock& clock, const AnalysisRequest& request) {
  HALVO_TRY(validate_analysis_request(request));
  auto start = now_seconds(clock);
  AnalysisResult result;
  result.file_results = analyze_files_density(request.file_paths, request.config);
  result.summary = summarize_density(result.file_results);
  auto end = now_seconds(clock);
  result.metadata = build_density_metadata(start, end, request.config, result.file_results.size(),
                                           error_count(result.file_results));
  return result;
}

// Unlike the file-list analysis, this takes its paths from the walk and does not call
// validate_analysis_request. The second clock reading follows the measuring directly, so neither
// the walk nor the summaries count towards the time.
Result<DirectoryAnalysisResult> analyze_dirs(const time::Clock& clock, const DirectoryAnalysisRequest& request) {
  HALVO_ASSIGN_OR_RETURN(auto paths, walk_comment_density_roots(request));
  // An empty match is answered as InvalidInput, so everything below works on at least one record.
  if (paths.empty()) return invalid_input("No files matched the provided patterns");
  // A config in the request replaces the default as a whole; the two are not merged field by
  // field.
  AnalysisConfig config = request.config ? *request.config : default_analysis_config();
  auto start = now_seconds(clock);
  DirectoryAnalysisResult result;
  // Read and counted on the workers, kept in walk order.
  result.all_files = analyze_files_density(paths, config);
  // Both readings are whole seconds, so a run that starts and ends within the same second has
  // equal times.
  auto end = now_seconds(clock);
  result.language_summaries = summarize_languages(result.all_files, config);
  result.worst_files = worst_files(result.all_files);
  result.total_summary = summarize_density(result.all_files);
  // Has to follow the assignment above, which replaces the entire summary; set earlier, these
  // bands would be lost. They are counted with the run's config, which summarize_density is not
  // given.
  result.total_summary.ratio_distribution = ratio_distribution_of(result.all_files, config);
  result.metadata =
      build_density_metadata(start, end, config, result.all_files.size(), error_count(result.all_files));
  return result;
}

Result<std::string> analyze_comment_density(const Outside& outside, AnalysisRequest request) {
  return answer(analyze_files(outside.time(), request));
}

Result<std::string> analyze_comment_density_dirs(const Outside& outside, DirectoryAnalysisRequest request) {
  return directory_answer(analyze_dirs(outside.time(), request));
}

Result<std::string> get_default_config() { return shell::answer(default_analysis_config()); }

Result<std::string> get_supported_file_types() { return shell::answer(comment_density_extensions()); }

Result<std::string> export_results(AnalysisResult results, std::string format, std::string output) {
  return answer(export_analysis_results(results, format, output));
}

Result<std::string> get_project_root() { return shell::answer(path_text(find_project_root())); }

}  // namespace

// The names in braces are the keys of the command's arguments and pair with the handler's
// parameters in order, leaving out the Outside that is bound here. Reordering a handler's
// parameters means reordering its names too.
void register_comment_density_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, kCommentDensityAndScalability);
  // The analyses and the export read and write many files: they run on the
  // blocking workers.
  room.async("analyze_comment_density", shell::handle(outside, &analyze_comment_density, {"request"}), shell::Lane::blocking);
  room.async("analyze_comment_density_dirs", shell::handle(outside, &analyze_comment_density_dirs, {"request"}), shell::Lane::blocking);
  room.async("get_default_config", shell::handle(&get_default_config));
  room.async("get_supported_file_types", shell::handle(&get_supported_file_types));
  room.async("export_analysis_results", shell::handle(&export_results, {"results", "format", "outputPath"}), shell::Lane::blocking);
  room.sync("get_project_root", shell::handle(&get_project_root));
}

}  // namespace halvo::comment_density
