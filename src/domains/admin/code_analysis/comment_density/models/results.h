/*
 * Carries a run's figures from the measuring services to the JSON answer. FileAnalysis is the
 * base: the summaries are computed from a list of them, and the two result types bundle that list
 * with its summaries and metadata. Nothing here recomputes or checks a total, so code that changes
 * the records must refresh the summaries itself. The JSON lists at the end follow the order of the
 * members.
 */
#pragma once
// The records of a finished run: per-file records, the totals with their
// ratio bands, per-language summaries, the run's metadata and the two result
// shapes (a file list's AnalysisResult, a directory run's
// DirectoryAnalysisResult). All keys are always written, absent values as
// null.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/code_analysis/comment_density/models/analysis_config.h"
#include "domains/admin/code_analysis/comment_density/models/analysis_status.h"
#include "support/json/json.h"

namespace halvo::comment_density {

// The status says how far the other fields can be used. A failed file has the type "unknown" and
// zeros throughout, its size included; a skipped one has the type "skipped" and its real size.
// Both have density 0, just like a measured file without comments, so look at the status before
// reading the density.
struct FileAnalysis {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t total_lines = 0;
  std::uint64_t comment_lines = 0;
  double density = 0;  // percent, two decimals
  std::string file_type;
  AnalysisStatus status;
};

// Six bands and the number of files, each counted from zero. The bounds of the bands are not kept
// here; they belong to the code that fills the counters.
struct RatioDistribution {
  std::uint64_t very_low = 0, low = 0, moderate = 0, optimal = 0, high = 0, very_high = 0, total_files = 0;
  bool operator==(const RatioDistribution&) const = default;
};

// Used for a file list and for a directory run alike. In a directory run the ratio distribution is
// filled in a separate step after the rest.
struct AnalysisSummary {
  std::uint64_t total_files = 0;
  double avg_density = 0;
  std::uint64_t high_density_files = 0;
  std::uint64_t low_density_files = 0;
  std::uint64_t total_lines = 0;
  std::uint64_t comment_lines = 0;
  std::uint64_t code_lines = 0;
  std::uint64_t well_documented_files = 0;
  std::uint64_t needs_improvement_files = 0;
  RatioDistribution ratio_distribution;
};

// Excellent has the value 0, so zero-initialising would give the best grade. The explicit Poor in
// LanguageDensitySummary makes an unfilled summary start at the worst.
enum class DocumentationStatus { Excellent, Good, Adequate, UnderDocumented, Poor };

// The totals of one language. Here code_lines stands before comment_lines, the reverse of
// AnalysisSummary, so initialise by name and not by position.
struct LanguageDensitySummary {
  std::string language;
  std::uint64_t total_files = 0;
  double avg_density = 0;
  std::uint64_t high_density_files = 0;
  std::uint64_t low_density_files = 0;
  std::uint64_t total_lines = 0;
  std::uint64_t code_lines = 0;
  std::uint64_t comment_lines = 0;
  double avg_file_size = 0;  // lines per file
  double max_density = 0;
  double min_density = 0;
  double documentation_coverage = 0;
  double recommended_coverage = 0;
  DocumentationStatus documentation_status = DocumentationStatus::Poor;
};

// A different type from the AnalysisMetadata of code_scalability; the namespace keeps them apart.
// It holds a full copy of the config, so a stored result shows the settings it was made with.
struct AnalysisMetadata {
  std::int64_t start_time = 0;  // seconds since the Unix epoch
  std::int64_t end_time = 0;
  AnalysisConfig config;
  std::string analysis_id;
  std::string timestamp;  // "%Y-%m-%d %H:%M:%S" UTC, or "Unknown"
  // Milliseconds, while start_time and end_time are in seconds: 2 seconds are 2000 here.
  std::uint64_t duration_ms = 0;
  std::string version;
  // For this and the next three figures an empty value means not given, which differs from a
  // measured 0.
  std::optional<double> files_per_second;
  std::optional<double> memory_usage_mb;
  std::optional<double> cache_hit_rate;
  std::optional<double> error_rate;
};

struct AnalysisResult {
  AnalysisSummary summary;
  std::vector<FileAnalysis> file_results;
  AnalysisMetadata metadata;
};

// The worst files are copies of up to ten entries of all_files, so a run over three files lists
// each of them twice. Changing a record in one list leaves the other as it was.
struct DirectoryAnalysisResult {
  std::vector<LanguageDensitySummary> language_summaries;
  std::vector<FileAnalysis> all_files;
  std::vector<FileAnalysis> worst_files;
  AnalysisSummary total_summary;
  AnalysisMetadata metadata;
};

}  // namespace halvo::comment_density

namespace halvo::json {

// Must stay above the record that uses the enum, since a specialisation has to be declared before
// its first use.
template <>
struct EnumNames<comment_density::DocumentationStatus> {
  using E = comment_density::DocumentationStatus;
  // The size is written out and must grow with the enum. Too many entries don't compile, but too
  // few are filled with an Excellent that has an empty name.
  static constexpr std::array<std::pair<E, std::string_view>, 5> values{{{E::Excellent, "Excellent"},
                                                                          {E::Good, "Good"},
                                                                          {E::Adequate, "Adequate"},
                                                                          {E::UnderDocumented, "UnderDocumented"},
                                                                          {E::Poor, "Poor"}}};
};

}  // namespace halvo::json

// Records that are held by others come before their holders, as RatioDistribution does before
// AnalysisSummary; place a new one the same way.
HALVO_JSON_RECORD_OF(halvo::comment_density, FileAnalysis,
                     HALVO_FIELDS(path, size, total_lines, comment_lines, density, file_type, status));

HALVO_JSON_RECORD_OF(halvo::comment_density, RatioDistribution,
                     HALVO_FIELDS(very_low, low, moderate, optimal, high, very_high, total_files));

HALVO_JSON_RECORD_OF(halvo::comment_density, AnalysisSummary,
                     HALVO_FIELDS(total_files, avg_density, high_density_files, low_density_files, total_lines,
                                  comment_lines, code_lines, well_documented_files, needs_improvement_files,
                                  ratio_distribution));

HALVO_JSON_RECORD_OF(halvo::comment_density, LanguageDensitySummary,
                     HALVO_FIELDS(language, total_files, avg_density, high_density_files, low_density_files,
                                  total_lines, code_lines, comment_lines, avg_file_size, max_density, min_density,
                                  documentation_coverage, recommended_coverage, documentation_status));

HALVO_JSON_RECORD_OF(halvo::comment_density, AnalysisMetadata,
                     HALVO_FIELDS(start_time, end_time, config, analysis_id, timestamp, duration_ms, version,
                                  files_per_second, memory_usage_mb, cache_hit_rate, error_rate));

HALVO_JSON_RECORD_OF(halvo::comment_density, AnalysisResult, HALVO_FIELDS(summary, file_results, metadata));

HALVO_JSON_RECORD_OF(halvo::comment_density, DirectoryAnalysisResult,
                     HALVO_FIELDS(language_summaries, all_files, worst_files, total_summary, metadata));
