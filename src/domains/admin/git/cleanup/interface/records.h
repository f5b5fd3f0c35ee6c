#pragma once
// The records the clean-up commands answer, and the step names the front end
// sends. Records are written with their keys in declared order, an empty
// optional as null; none is read back.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json/json.h"

namespace halvo::cleanup {

// One step of a clean-up.
enum class CleanupOption { RemoveFromIndex, UpdateGitignore, Commit, Push };

struct CleanupStepResult {
  bool success = false;
  std::string message;
  std::uint64_t duration_ms = 0;
  std::optional<json::Value> details;
};

struct CleanupAnalysis {
  std::vector<std::string> tracked_files;  // sorted, without duplicates
  std::uint64_t total_size = 0;
  std::map<std::string, std::vector<std::string>> patterns;  // pattern -> the tracked paths it matched
};

struct CleanupValidation {
  bool valid = true;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::uint64_t estimated_duration_ms = 0;
};

struct WorkingDirectoryChanges {
  std::vector<std::string> modified;
  std::vector<std::string> added;
  std::vector<std::string> deleted;
  std::vector<std::string> untracked;
  std::vector<std::string> problematic_untracked;
  std::vector<std::string> allowed_untracked;
};

struct WorkingDirectoryStatus {
  bool clean = true;
  std::optional<WorkingDirectoryChanges> changes;
};

struct CleanupGitInfo {
  std::string current_branch;
  std::optional<std::string> remote_branch;
  bool has_upstream = false;
};

struct CleanupResult {
  std::uint64_t files_removed = 0;
  std::vector<std::string> patterns_cleaned;
  bool gitignore_updated = false;
  bool changes_committed = false;
  bool changes_pushed = false;
  std::uint64_t total_size_cleaned = 0;
  std::uint64_t execution_time_ms = 0;
  std::string timestamp;
};

}  // namespace halvo::cleanup

template <>
struct halvo::json::EnumNames<halvo::cleanup::CleanupOption> {
  using O = halvo::cleanup::CleanupOption;
  static constexpr std::array<std::pair<O, std::string_view>, 4> values{
      {{O::RemoveFromIndex, "RemoveFromIndex"}, {O::UpdateGitignore, "UpdateGitignore"}, {O::Commit, "Commit"}, {O::Push, "Push"}}};
};

template <>
struct halvo::json::Record<halvo::cleanup::CleanupStepResult> {
  using R = halvo::cleanup::CleanupStepResult;
  static constexpr std::string_view name = "CleanupStepResult";
  static constexpr auto fields = std::make_tuple(field("success", &R::success), field("message", &R::message),
                                                 field("duration_ms", &R::duration_ms), field("details", &R::details));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::CleanupStepResult);

template <>
struct halvo::json::Record<halvo::cleanup::CleanupAnalysis> {
  using R = halvo::cleanup::CleanupAnalysis;
  static constexpr std::string_view name = "CleanupAnalysis";
  static constexpr auto fields = std::make_tuple(field("tracked_files", &R::tracked_files),
                                                 field("total_size", &R::total_size), field("patterns", &R::patterns));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::CleanupAnalysis);

template <>
struct halvo::json::Record<halvo::cleanup::CleanupValidation> {
  using R = halvo::cleanup::CleanupValidation;
  static constexpr std::string_view name = "CleanupValidation";
  static constexpr auto fields =
      std::make_tuple(field("valid", &R::valid), field("errors", &R::errors), field("warnings", &R::warnings),
                      field("estimated_duration_ms", &R::estimated_duration_ms));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::CleanupValidation);

template <>
struct halvo::json::Record<halvo::cleanup::WorkingDirectoryChanges> {
  using R = halvo::cleanup::WorkingDirectoryChanges;
  static constexpr std::string_view name = "WorkingDirectoryChanges";
  static constexpr auto fields =
      std::make_tuple(field("modified", &R::modified), field("added", &R::added), field("deleted", &R::deleted),
                      field("untracked", &R::untracked), field("problematic_untracked", &R::problematic_untracked),
                      field("allowed_untracked", &R::allowed_untracked));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::WorkingDirectoryChanges);

template <>
struct halvo::json::Record<halvo::cleanup::WorkingDirectoryStatus> {
  using R = halvo::cleanup::WorkingDirectoryStatus;
  static constexpr std::string_view name = "WorkingDirectoryStatus";
  static constexpr auto fields = std::make_tuple(field("clean", &R::clean), field("changes", &R::changes));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::WorkingDirectoryStatus);

template <>
struct halvo::json::Record<halvo::cleanup::CleanupGitInfo> {
  using R = halvo::cleanup::CleanupGitInfo;
  static constexpr std::string_view name = "CleanupGitInfo";
  static constexpr auto fields = std::make_tuple(field("current_branch", &R::current_branch),
                                                 field("remote_branch", &R::remote_branch),
                                                 field("has_upstream", &R::has_upstream));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::CleanupGitInfo);

template <>
struct halvo::json::Record<halvo::cleanup::CleanupResult> {
  using R = halvo::cleanup::CleanupResult;
  static constexpr std::string_view name = "CleanupResult";
  static constexpr auto fields =
      std::make_tuple(field("files_removed", &R::files_removed), field("patterns_cleaned", &R::patterns_cleaned),
                      field("gitignore_updated", &R::gitignore_updated),
                      field("changes_committed", &R::changes_committed), field("changes_pushed", &R::changes_pushed),
                      field("total_size_cleaned", &R::total_size_cleaned),
                      field("execution_time_ms", &R::execution_time_ms), field("timestamp", &R::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::cleanup::CleanupResult);
