/*
 * Plain value structs carry the results of the clean-up steps, and the lines after the namespace
 * tie each struct to the JSON keys it is written with. The git calls build the branch and
 * working-directory records, and the shared state has slots for those two and for the analysis.
 * Each struct has a field list here and a matching instance line in records.cpp, so a new record
 * needs both.
 */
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

// A path matched by two patterns stands under both in `patterns` but once in `tracked_files`, so
// adding up the map's lists can give more than the number of files.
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

// The lists overlap: a file with status "AM" is in both `added` and `modified`, and each untracked
// path is also in exactly one of the last two lists.
struct WorkingDirectoryChanges {
  std::vector<std::string> modified;
  std::vector<std::string> added;
  std::vector<std::string> deleted;
  std::vector<std::string> untracked;
  std::vector<std::string> problematic_untracked;
  std::vector<std::string> allowed_untracked;
};

// `clean` can be true while `changes` is filled: with ".env" as the one untracked file and
// allowed, the lists hold it but nothing counts against cleanliness. `changes` is empty only when
// git listed nothing.
struct WorkingDirectoryStatus {
  bool clean = true;
  std::optional<WorkingDirectoryChanges> changes;
};

// `remote_branch` and `has_upstream` are set together. Pushing tests the flag and sends
// `current_branch` to origin; it does not use `remote_branch`.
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
  // The array size is written out, so a further step needs its pair here and a larger count.
  static constexpr std::array<std::pair<O, std::string_view>, 4> values{
      {{O::RemoveFromIndex, "RemoveFromIndex"}, {O::UpdateGitignore, "UpdateGitignore"}, {O::Commit, "Commit"}, {O::Push, "Push"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, CleanupStepResult, HALVO_FIELDS(success, message, duration_ms, details));

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, CleanupAnalysis, HALVO_FIELDS(tracked_files, total_size, patterns));

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, CleanupValidation,
                            HALVO_FIELDS(valid, errors, warnings, estimated_duration_ms));

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, WorkingDirectoryChanges,
                            HALVO_FIELDS(modified, added, deleted, untracked, problematic_untracked,
                                         allowed_untracked));

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, WorkingDirectoryStatus, HALVO_FIELDS(clean, changes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, CleanupGitInfo, HALVO_FIELDS(current_branch, remote_branch, has_upstream));

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, CleanupResult,
                            HALVO_FIELDS(files_removed, patterns_cleaned, gitignore_updated, changes_committed,
                                         changes_pushed, total_size_cleaned, execution_time_ms, timestamp));
