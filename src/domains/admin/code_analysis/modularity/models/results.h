/*
 * Plain value types for the outcome of one analysis, plus the name tables and field lists that
 * turn them into JSON and back. A directory result wraps a plain result, which holds the per-file
 * rows, a summary with its risk and language parts, run metadata, advice and the skipped files. A
 * new member reaches the JSON only once its record's field list names it, and a new record needs
 * an instance line in results.cpp as well as its list here.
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

#include "domains/admin/code_analysis/modularity/models/config.h"
#include "support/json/json.h"

namespace halvo::modularity {

// Values rise with gravity, but the JSON carries the names from the tables below, so a new value
// needs a table entry too.
enum class RiskLevel { Low, Medium, High, Critical };
enum class Severity { Low, Medium, High, Critical };

struct FileModularity {
  std::string path;
  std::string language;
  // When filled from count_line_kinds, this is the sum of the three counts that follow, since a
  // line lands in exactly one of them: 6 code, 3 comment and 1 blank line make 10.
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
  // Iterates in key order, so a walk over it does not depend on the order in which files were
  // counted.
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
  // Held by value, so a stored result keeps the settings it was made with.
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
  // The nested summary and metadata have fields of the same names; nothing in the type ties the
  // pairs together, so code that changes one has to consider the other.
  std::uint64_t total_files = 0;
  std::uint64_t analysis_time = 0;
};

}  // namespace halvo::modularity

// Has to stand before the field list of RiskAssessment, whose `level` goes through this table.
template <>
struct halvo::json::EnumNames<halvo::modularity::RiskLevel> {
  using E = halvo::modularity::RiskLevel;
  // The size is part of the type: a fifth pair does not compile until 4 is raised.
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Low, "LOW"}, {E::Medium, "MEDIUM"}, {E::High, "HIGH"}, {E::Critical, "CRITICAL"}}};
};

// Same spellings as for RiskLevel, but the two enum classes are distinct types, so each needs its
// own table.
template <>
struct halvo::json::EnumNames<halvo::modularity::Severity> {
  using E = halvo::modularity::Severity;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Low, "LOW"}, {E::Medium, "MEDIUM"}, {E::High, "HIGH"}, {E::Critical, "CRITICAL"}}};
};

// The member names serve as the JSON keys, so renaming a member changes the stored format.
HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, FileModularity,
                            HALVO_FIELDS(path, language, lines, code, comments, blank, complexity, coupling_score,
                                         cohesion_score, risk_score, category, severity, is_priority, dependencies,
                                         dependents, recommendations));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, RiskAssessment,
                            HALVO_FIELDS(level, critical_files, high_risk_files, total_risk_score));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, LanguageSummary,
                            HALVO_FIELDS(language, files, avg_complexity, avg_coupling, avg_cohesion, high_risk,
                                         low_risk));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, ModularitySummary,
                            HALVO_FIELDS(total_files, relevant_loc, technical_debt, risk_score, file_distribution,
                                         risk_assessment, language_summaries));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, Recommendation, HALVO_FIELDS(priority, action, details));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, AnalysisMetadata,
                            HALVO_FIELDS(timestamp, analysis_time, version, config));

HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, SkippedFile, HALVO_FIELDS(path, error));

// `skipped` comes last and may be absent on input, so results written before
// it existed (and by front ends that drop it) still read.
HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, ModularityResult,
                            HALVO_FIELDS(files, summary, metadata, recommendations),
                            field("skipped", &C::skipped).or_default());

// The nested result sits under "_dir", not "dir". The string is the stored format and the member
// name is free to change.
HALVO_JSON_EXTERN_RECORD_OF(halvo::modularity, DirectoryModularityResult, field("_dir", &C::dir),
                            HALVO_FIELDS(roots, total_files, analysis_time));
