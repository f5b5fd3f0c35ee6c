#pragma once
// The result tree of a modularity analysis. Written compact in command
// answers and pretty in report files; read back (export_modularity_results)
// with every field required, unknown keys skipped.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "domains/admin/code_analysis/modularity/models/config.h"
#include "support/json/json.h"

namespace halvo::modularity {

enum class RiskLevel { Low, Medium, High, Critical };
enum class Severity { Low, Medium, High, Critical };

struct FileModularity {
  std::string path;
  std::string language;
  std::uint64_t lines = 0;
  std::uint64_t code = 0;
  std::uint64_t comments = 0;
  std::uint64_t blank = 0;
  double complexity = 0;
  double coupling_score = 0;
  double cohesion_score = 0;
  double risk_score = 0;
  std::string category;
  Severity severity = Severity::Low;
  bool is_priority = false;
  std::vector<std::string> dependencies;
  std::vector<std::string> dependents;
  std::vector<std::string> recommendations;
};

struct RiskAssessment {
  RiskLevel level = RiskLevel::Low;
  std::uint64_t critical_files = 0;
  std::uint64_t high_risk_files = 0;
  double total_risk_score = 0;
};

struct LanguageSummary {
  std::string language;
  std::uint64_t files = 0;
  double avg_complexity = 0;
  double avg_coupling = 0;
  double avg_cohesion = 0;
  std::uint64_t high_risk = 0;
  std::uint64_t low_risk = 0;
};

struct ModularitySummary {
  std::uint64_t total_files = 0;
  std::uint64_t relevant_loc = 0;
  double technical_debt = 0;
  double risk_score = 0;
  std::map<std::string, std::uint64_t> file_distribution;
  RiskAssessment risk_assessment;
  std::vector<LanguageSummary> language_summaries;
};

struct Recommendation {
  std::string priority;
  std::string action;
  std::string details;
};

struct AnalysisMetadata {
  std::string timestamp;
  std::uint64_t analysis_time = 0;
  std::string version;
  ModularityConfig config;
};

// A file the run could not read (missing, a folder, not UTF-8): left out of
// `files` and named here, so one bad file does not cost the whole run.
struct SkippedFile {
  std::string path;
  std::string error;
};

struct ModularityResult {
  std::vector<FileModularity> files;
  ModularitySummary summary;
  AnalysisMetadata metadata;
  std::vector<Recommendation> recommendations;
  std::vector<SkippedFile> skipped;
};

struct DirectoryModularityResult {
  ModularityResult dir;
  std::vector<std::string> roots;
  std::uint64_t total_files = 0;
  std::uint64_t analysis_time = 0;
};

}  // namespace halvo::modularity

template <>
struct halvo::json::EnumNames<halvo::modularity::RiskLevel> {
  using E = halvo::modularity::RiskLevel;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Low, "LOW"}, {E::Medium, "MEDIUM"}, {E::High, "HIGH"}, {E::Critical, "CRITICAL"}}};
};

template <>
struct halvo::json::EnumNames<halvo::modularity::Severity> {
  using E = halvo::modularity::Severity;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Low, "LOW"}, {E::Medium, "MEDIUM"}, {E::High, "HIGH"}, {E::Critical, "CRITICAL"}}};
};

template <>
struct halvo::json::Record<halvo::modularity::FileModularity> {
  using T = halvo::modularity::FileModularity;
  static constexpr std::string_view name = "FileModularity";
  static constexpr auto fields = std::make_tuple(
      field("path", &T::path), field("language", &T::language), field("lines", &T::lines), field("code", &T::code),
      field("comments", &T::comments), field("blank", &T::blank), field("complexity", &T::complexity),
      field("coupling_score", &T::coupling_score), field("cohesion_score", &T::cohesion_score),
      field("risk_score", &T::risk_score), field("category", &T::category), field("severity", &T::severity),
      field("is_priority", &T::is_priority), field("dependencies", &T::dependencies),
      field("dependents", &T::dependents), field("recommendations", &T::recommendations));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::FileModularity);

template <>
struct halvo::json::Record<halvo::modularity::RiskAssessment> {
  using T = halvo::modularity::RiskAssessment;
  static constexpr std::string_view name = "RiskAssessment";
  static constexpr auto fields =
      std::make_tuple(field("level", &T::level), field("critical_files", &T::critical_files),
                      field("high_risk_files", &T::high_risk_files), field("total_risk_score", &T::total_risk_score));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::RiskAssessment);

template <>
struct halvo::json::Record<halvo::modularity::LanguageSummary> {
  using T = halvo::modularity::LanguageSummary;
  static constexpr std::string_view name = "LanguageSummary";
  static constexpr auto fields = std::make_tuple(
      field("language", &T::language), field("files", &T::files), field("avg_complexity", &T::avg_complexity),
      field("avg_coupling", &T::avg_coupling), field("avg_cohesion", &T::avg_cohesion),
      field("high_risk", &T::high_risk), field("low_risk", &T::low_risk));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::LanguageSummary);

template <>
struct halvo::json::Record<halvo::modularity::ModularitySummary> {
  using T = halvo::modularity::ModularitySummary;
  static constexpr std::string_view name = "ModularitySummary";
  static constexpr auto fields = std::make_tuple(
      field("total_files", &T::total_files), field("relevant_loc", &T::relevant_loc),
      field("technical_debt", &T::technical_debt), field("risk_score", &T::risk_score),
      field("file_distribution", &T::file_distribution), field("risk_assessment", &T::risk_assessment),
      field("language_summaries", &T::language_summaries));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularitySummary);

template <>
struct halvo::json::Record<halvo::modularity::Recommendation> {
  using T = halvo::modularity::Recommendation;
  static constexpr std::string_view name = "Recommendation";
  static constexpr auto fields =
      std::make_tuple(field("priority", &T::priority), field("action", &T::action), field("details", &T::details));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::Recommendation);

template <>
struct halvo::json::Record<halvo::modularity::AnalysisMetadata> {
  using T = halvo::modularity::AnalysisMetadata;
  static constexpr std::string_view name = "AnalysisMetadata";
  static constexpr auto fields =
      std::make_tuple(field("timestamp", &T::timestamp), field("analysis_time", &T::analysis_time),
                      field("version", &T::version), field("config", &T::config));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::AnalysisMetadata);

template <>
struct halvo::json::Record<halvo::modularity::SkippedFile> {
  using T = halvo::modularity::SkippedFile;
  static constexpr std::string_view name = "SkippedFile";
  static constexpr auto fields = std::make_tuple(field("path", &T::path), field("error", &T::error));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::SkippedFile);

// `skipped` comes last and may be absent on input, so results written before
// it existed (and by front ends that drop it) still read.
template <>
struct halvo::json::Record<halvo::modularity::ModularityResult> {
  using T = halvo::modularity::ModularityResult;
  static constexpr std::string_view name = "ModularityResult";
  static constexpr auto fields =
      std::make_tuple(field("files", &T::files), field("summary", &T::summary), field("metadata", &T::metadata),
                      field("recommendations", &T::recommendations), field("skipped", &T::skipped).or_default());
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularityResult);

template <>
struct halvo::json::Record<halvo::modularity::DirectoryModularityResult> {
  using T = halvo::modularity::DirectoryModularityResult;
  static constexpr std::string_view name = "DirectoryModularityResult";
  static constexpr auto fields =
      std::make_tuple(field("_dir", &T::dir), field("roots", &T::roots), field("total_files", &T::total_files),
                      field("analysis_time", &T::analysis_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DirectoryModularityResult);
