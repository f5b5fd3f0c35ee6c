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

struct FileAnalysis {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t total_lines = 0;
  std::uint64_t comment_lines = 0;
  double density = 0;  // percent, two decimals
  std::string file_type;
  AnalysisStatus status;
};

struct RatioDistribution {
  std::uint64_t very_low = 0, low = 0, moderate = 0, optimal = 0, high = 0, very_high = 0, total_files = 0;
  bool operator==(const RatioDistribution&) const = default;
};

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

enum class DocumentationStatus { Excellent, Good, Adequate, UnderDocumented, Poor };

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

struct AnalysisMetadata {
  std::int64_t start_time = 0;  // seconds since the Unix epoch
  std::int64_t end_time = 0;
  AnalysisConfig config;
  std::string analysis_id;
  std::string timestamp;  // "%Y-%m-%d %H:%M:%S" UTC, or "Unknown"
  std::uint64_t duration_ms = 0;
  std::string version;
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

struct DirectoryAnalysisResult {
  std::vector<LanguageDensitySummary> language_summaries;
  std::vector<FileAnalysis> all_files;
  std::vector<FileAnalysis> worst_files;
  AnalysisSummary total_summary;
  AnalysisMetadata metadata;
};

}  // namespace halvo::comment_density

namespace halvo::json {

template <>
struct Record<comment_density::FileAnalysis> {
  using T = comment_density::FileAnalysis;
  static constexpr std::string_view name = "FileAnalysis";
  static constexpr auto fields = std::make_tuple(
      field("path", &T::path), field("size", &T::size), field("total_lines", &T::total_lines),
      field("comment_lines", &T::comment_lines), field("density", &T::density), field("file_type", &T::file_type),
      field("status", &T::status));
};

template <>
struct Record<comment_density::RatioDistribution> {
  using T = comment_density::RatioDistribution;
  static constexpr std::string_view name = "RatioDistribution";
  static constexpr auto fields =
      std::make_tuple(field("very_low", &T::very_low), field("low", &T::low), field("moderate", &T::moderate),
                      field("optimal", &T::optimal), field("high", &T::high), field("very_high", &T::very_high),
                      field("total_files", &T::total_files));
};

template <>
struct Record<comment_density::AnalysisSummary> {
  using T = comment_density::AnalysisSummary;
  static constexpr std::string_view name = "AnalysisSummary";
  static constexpr auto fields = std::make_tuple(
      field("total_files", &T::total_files), field("avg_density", &T::avg_density),
      field("high_density_files", &T::high_density_files), field("low_density_files", &T::low_density_files),
      field("total_lines", &T::total_lines), field("comment_lines", &T::comment_lines),
      field("code_lines", &T::code_lines), field("well_documented_files", &T::well_documented_files),
      field("needs_improvement_files", &T::needs_improvement_files),
      field("ratio_distribution", &T::ratio_distribution));
};

template <>
struct EnumNames<comment_density::DocumentationStatus> {
  using E = comment_density::DocumentationStatus;
  static constexpr std::array<std::pair<E, std::string_view>, 5> values{{{E::Excellent, "Excellent"},
                                                                          {E::Good, "Good"},
                                                                          {E::Adequate, "Adequate"},
                                                                          {E::UnderDocumented, "UnderDocumented"},
                                                                          {E::Poor, "Poor"}}};
};

template <>
struct Record<comment_density::LanguageDensitySummary> {
  using T = comment_density::LanguageDensitySummary;
  static constexpr std::string_view name = "LanguageDensitySummary";
  static constexpr auto fields = std::make_tuple(
      field("language", &T::language), field("total_files", &T::total_files), field("avg_density", &T::avg_density),
      field("high_density_files", &T::high_density_files), field("low_density_files", &T::low_density_files),
      field("total_lines", &T::total_lines), field("code_lines", &T::code_lines),
      field("comment_lines", &T::comment_lines), field("avg_file_size", &T::avg_file_size),
      field("max_density", &T::max_density), field("min_density", &T::min_density),
      field("documentation_coverage", &T::documentation_coverage),
      field("recommended_coverage", &T::recommended_coverage),
      field("documentation_status", &T::documentation_status));
};

template <>
struct Record<comment_density::AnalysisMetadata> {
  using T = comment_density::AnalysisMetadata;
  static constexpr std::string_view name = "AnalysisMetadata";
  static constexpr auto fields = std::make_tuple(
      field("start_time", &T::start_time), field("end_time", &T::end_time), field("config", &T::config),
      field("analysis_id", &T::analysis_id), field("timestamp", &T::timestamp), field("duration_ms", &T::duration_ms),
      field("version", &T::version), field("files_per_second", &T::files_per_second),
      field("memory_usage_mb", &T::memory_usage_mb), field("cache_hit_rate", &T::cache_hit_rate),
      field("error_rate", &T::error_rate));
};

template <>
struct Record<comment_density::AnalysisResult> {
  using T = comment_density::AnalysisResult;
  static constexpr std::string_view name = "AnalysisResult";
  static constexpr auto fields = std::make_tuple(field("summary", &T::summary), field("file_results", &T::file_results),
                                                 field("metadata", &T::metadata));
};

template <>
struct Record<comment_density::DirectoryAnalysisResult> {
  using T = comment_density::DirectoryAnalysisResult;
  static constexpr std::string_view name = "DirectoryAnalysisResult";
  static constexpr auto fields = std::make_tuple(
      field("language_summaries", &T::language_summaries), field("all_files", &T::all_files),
      field("worst_files", &T::worst_files), field("total_summary", &T::total_summary),
      field("metadata", &T::metadata));
};

}  // namespace halvo::json
