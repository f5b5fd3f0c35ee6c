/*
 * Forms a tree: a directory result wraps a ModularityResult, which holds the per-file entries, a
 * summary with its risk assessment and language rows, the metadata and the skipped files. The
 * structs are plain data with zeroed numbers; sums, averages and grades are stored as given and
 * not recomputed on reading. The second half maps the tree to JSON, enums by name and structs by
 * field list. Inner types are specialised before the types that hold them, because a
 * specialisation has to be declared before anything that would instantiate it.
 */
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

#include "domains/admin/scripts/modularity/models/config.h"
#include "support/json/json.h"

namespace halvo::modularity {

// Declared in rising order, so comparing two values ranks them: Low is 0 and Critical is 3. JSON
// carries the names and not these numbers, so the order matters to code but not to stored results.
enum class RiskLevel { Low, Medium, High, Critical };
// Same four steps as RiskLevel but a type of its own: this one grades a single file, RiskLevel the
// assessment in the summary. As scoped enums they do not convert into each other, so a mix-up
// fails to compile.
enum class Severity { Low, Medium, High, Critical };

// One analysed file. The number fields and the severity have defaults, so an entry that was only
// partly filled reads as zero scores and Low, not as an error.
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
  // Both directions of the dependency relation are stored as separate lists. Nothing in the type
  // keeps them in step, so a change to one file's list may call for a change in another file's
  // entry.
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

// The two risk counts need not add up to `files`; the type sets no such rule, and the four steps
// of the risk enums leave room for files in between.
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
  // An ordered map, so iteration runs by key and the same counts give the same sequence on every
  // run, whatever order the files were counted in.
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
  // The full settings of the run travel with its result. Reading a result back therefore also
  // needs every field of the configuration, and a metadata object with a partial config is
  // refused.
  ModularityConfig config;
};

// A file the run could not read (missing, a folder, not UTF-8): left out of
// `files` and named here, so one bad file does not cost the whole run.
struct SkippedFile {
  std::string path;
  std::string error;
};

// Files and skipped are disjoint by intent: a file that could not be read appears in the second
// list with its error and has no scores.
struct ModularityResult {
  std::vector<FileModularity> files;
  ModularitySummary summary;
  AnalysisMetadata metadata;
  std::vector<Recommendation> recommendations;
  std::vector<SkippedFile> skipped;
};

// Wraps a whole result and adds the roots it was gathered from. The file total and the time exist
// here as well as inside `dir`, so whoever fills this struct sets both places.
struct DirectoryModularityResult {
  ModularityResult dir;
  std::vector<std::string> roots;
  std::uint64_t total_files = 0;
  std::uint64_t analysis_time = 0;
};

}  // namespace halvo::modularity

// The array size has to follow the enum. A fifth entry without raising the 4 does not compile,
// while a size larger than the list would pad it with Low paired with an empty name.
template <>
struct halvo::json::EnumNames<halvo::modularity::RiskLevel> {
  using E = halvo::modularity::RiskLevel;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Low, "LOW"}, {E::Medium, "MEDIUM"}, {E::High, "HIGH"}, {E::Critical, "CRITICAL"}}};
};

// Spelled out again because EnumNames is looked up by type; the names above do not serve Severity,
// even though the texts are equal.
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
      HALVO_FIELD(T, path), HALVO_FIELD(T, language), HALVO_FIELD(T, lines), HALVO_FIELD(T, code),
      HALVO_FIELD(T, comments), HALVO_FIELD(T, blank), HALVO_FIELD(T, complexity),
      HALVO_FIELD(T, coupling_score), HALVO_FIELD(T, cohesion_score),
      HALVO_FIELD(T, risk_score), HALVO_FIELD(T, category), HALVO_FIELD(T, severity),
      HALVO_FIELD(T, is_priority), HALVO_FIELD(T, dependencies),
      HALVO_FIELD(T, dependents), HALVO_FIELD(T, recommendations));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::FileModularity);

template <>
struct halvo::json::Record<halvo::modularity::RiskAssessment> {
  using T = halvo::modularity::RiskAssessment;
  static constexpr std::string_view name = "RiskAssessment";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, level), HALVO_FIELD(T, critical_files),
                      HALVO_FIELD(T, high_risk_files), HALVO_FIELD(T, total_risk_score));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::RiskAssessment);

template <>
struct halvo::json::Record<halvo::modularity::LanguageSummary> {
  using T = halvo::modularity::LanguageSummary;
  static constexpr std::string_view name = "LanguageSummary";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, language), HALVO_FIELD(T, files), HALVO_FIELD(T, avg_complexity),
      HALVO_FIELD(T, avg_coupling), HALVO_FIELD(T, avg_cohesion),
      HALVO_FIELD(T, high_risk), HALVO_FIELD(T, low_risk));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::LanguageSummary);

template <>
struct halvo::json::Record<halvo::modularity::ModularitySummary> {
  using T = halvo::modularity::ModularitySummary;
  static constexpr std::string_view name = "ModularitySummary";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, total_files), HALVO_FIELD(T, relevant_loc),
      HALVO_FIELD(T, technical_debt), HALVO_FIELD(T, risk_score),
      HALVO_FIELD(T, file_distribution), HALVO_FIELD(T, risk_assessment),
      HALVO_FIELD(T, language_summaries));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularitySummary);

template <>
struct halvo::json::Record<halvo::modularity::Recommendation> {
  using T = halvo::modularity::Recommendation;
  static constexpr std::string_view name = "Recommendation";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, priority), HALVO_FIELD(T, action), HALVO_FIELD(T, details));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::Recommendation);

template <>
struct halvo::json::Record<halvo::modularity::AnalysisMetadata> {
  using T = halvo::modularity::AnalysisMetadata;
  static constexpr std::string_view name = "AnalysisMetadata";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, timestamp), HALVO_FIELD(T, analysis_time),
                      HALVO_FIELD(T, version), HALVO_FIELD(T, config));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::AnalysisMetadata);

template <>
struct halvo::json::Record<halvo::modularity::SkippedFile> {
  using T = halvo::modularity::SkippedFile;
  static constexpr std::string_view name = "SkippedFile";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, path), HALVO_FIELD(T, error));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::SkippedFile);

// `skipped` comes last and may be absent on input, so results written before
// it existed (and by front ends that drop it) still read.
template <>
struct halvo::json::Record<halvo::modularity::ModularityResult> {
  using T = halvo::modularity::ModularityResult;
  static constexpr std::string_view name = "ModularityResult";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, files), HALVO_FIELD(T, summary), HALVO_FIELD(T, metadata),
                      HALVO_FIELD(T, recommendations), HALVO_FIELD(T, skipped).or_default());
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::ModularityResult);

template <>
struct halvo::json::Record<halvo::modularity::DirectoryModularityResult> {
  using T = halvo::modularity::DirectoryModularityResult;
  static constexpr std::string_view name = "DirectoryModularityResult";
  // The key "_dir" differs from the member name `dir`, so it is given by hand through field();
  // HALVO_FIELD would have used the member's own name.
  static constexpr auto fields =
      std::make_tuple(field("_dir", &T::dir), HALVO_FIELD(T, roots), HALVO_FIELD(T, total_files),
                      HALVO_FIELD(T, analysis_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::modularity::DirectoryModularityResult);
