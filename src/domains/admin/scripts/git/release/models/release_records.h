#pragma once
// The release records as the front end reads and writes them: release
// options and outcome, version files and the current-version record, change
// entries and the release statistics. Objects keep the listed key order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/scripts/git/release/models/change_type.h"
#include "domains/admin/scripts/git/release/models/check_records.h"
#include "support/json/json.h"

namespace halvo::release {

enum class ReleaseType { Patch, Minor, Major, PreRelease, Custom };
enum class VersionFileType { PackageJson, CargoToml, VersionTxt, Custom };

struct ReleaseConfig {
  ReleaseType release_type = ReleaseType::Patch;
  std::optional<std::string> version;
  std::optional<std::string> commit_message;
  std::optional<std::string> tag_message;
  std::optional<std::string> branch_name;
  bool push_to_remote = true;
  bool create_github_release = false;
  bool generate_changelog = true;
  bool skip_validation = false;

  bool operator==(const ReleaseConfig&) const = default;
};

struct ReleaseResult {
  bool success = false;
  std::string version;
  std::string tag_name;
  std::string commit_hash;
  std::string branch_name;
  std::optional<std::string> changelog;
  PreReleaseChecks validation_results;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::uint64_t release_time = 0;

  bool operator==(const ReleaseResult&) const = default;
};

struct VersionFile {
  std::string path;
  std::string current_version;
  std::string new_version;
  VersionFileType file_type = VersionFileType::Custom;
  bool is_updated = false;

  bool operator==(const VersionFile&) const = default;
};

struct VersionInfo {
  std::string current_version;
  std::string new_version;
  ReleaseType release_type = ReleaseType::Patch;
  bool is_valid = false;
  std::vector<VersionFile> files_to_update;

  bool operator==(const VersionInfo&) const = default;
};

struct ChangeEntry {
  std::string commit_hash;
  std::string commit_message;
  ChangeType change_type = ChangeType::Chore;
  std::optional<std::string> scope;
  std::string description;
  std::string author;
  std::string date;

  bool operator==(const ChangeEntry&) const = default;
};

struct ReleaseStats {
  std::uint64_t total_commits = 0;
  std::uint64_t files_changed = 0;
  std::uint64_t lines_added = 0;
  std::uint64_t lines_deleted = 0;
  std::vector<std::string> contributors;
  std::optional<std::uint64_t> time_since_last_release;
};

}  // namespace halvo::release

template <>
struct halvo::json::EnumNames<halvo::release::ReleaseType> {
  using T = halvo::release::ReleaseType;
  static constexpr std::array<std::pair<T, std::string_view>, 5> values{{{T::Patch, "Patch"},
                                                                         {T::Minor, "Minor"},
                                                                         {T::Major, "Major"},
                                                                         {T::PreRelease, "PreRelease"},
                                                                         {T::Custom, "Custom"}}};
};

template <>
struct halvo::json::EnumNames<halvo::release::VersionFileType> {
  using T = halvo::release::VersionFileType;
  static constexpr std::array<std::pair<T, std::string_view>, 4> values{
      {{T::PackageJson, "PackageJson"}, {T::CargoToml, "CargoToml"}, {T::VersionTxt, "VersionTxt"}, {T::Custom, "Custom"}}};
};

template <>
struct halvo::json::Record<halvo::release::ReleaseConfig> {
  using R = halvo::release::ReleaseConfig;
  static constexpr std::string_view name = "ReleaseConfig";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(R, release_type), HALVO_FIELD(R, version),
      HALVO_FIELD(R, commit_message), HALVO_FIELD(R, tag_message),
      HALVO_FIELD(R, branch_name), HALVO_FIELD(R, push_to_remote),
      HALVO_FIELD(R, create_github_release), HALVO_FIELD(R, generate_changelog),
      HALVO_FIELD(R, skip_validation));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ReleaseConfig);

template <>
struct halvo::json::Record<halvo::release::ReleaseResult> {
  using R = halvo::release::ReleaseResult;
  static constexpr std::string_view name = "ReleaseResult";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(R, success), HALVO_FIELD(R, version), HALVO_FIELD(R, tag_name),
      HALVO_FIELD(R, commit_hash), HALVO_FIELD(R, branch_name), HALVO_FIELD(R, changelog),
      HALVO_FIELD(R, validation_results), HALVO_FIELD(R, warnings),
      HALVO_FIELD(R, errors), HALVO_FIELD(R, release_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ReleaseResult);

template <>
struct halvo::json::Record<halvo::release::VersionFile> {
  using R = halvo::release::VersionFile;
  static constexpr std::string_view name = "VersionFile";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, path), HALVO_FIELD(R, current_version),
                      HALVO_FIELD(R, new_version), HALVO_FIELD(R, file_type),
                      HALVO_FIELD(R, is_updated));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::VersionFile);

template <>
struct halvo::json::Record<halvo::release::VersionInfo> {
  using R = halvo::release::VersionInfo;
  static constexpr std::string_view name = "VersionInfo";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(R, current_version), HALVO_FIELD(R, new_version),
                      HALVO_FIELD(R, release_type), HALVO_FIELD(R, is_valid),
                      HALVO_FIELD(R, files_to_update));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::VersionInfo);

template <>
struct halvo::json::Record<halvo::release::ChangeEntry> {
  using R = halvo::release::ChangeEntry;
  static constexpr std::string_view name = "ChangeEntry";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(R, commit_hash), HALVO_FIELD(R, commit_message),
      HALVO_FIELD(R, change_type), HALVO_FIELD(R, scope), HALVO_FIELD(R, description),
      HALVO_FIELD(R, author), HALVO_FIELD(R, date));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ChangeEntry);

template <>
struct halvo::json::Record<halvo::release::ReleaseStats> {
  using R = halvo::release::ReleaseStats;
  static constexpr std::string_view name = "ReleaseStats";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(R, total_commits), HALVO_FIELD(R, files_changed),
      HALVO_FIELD(R, lines_added), HALVO_FIELD(R, lines_deleted),
      HALVO_FIELD(R, contributors), HALVO_FIELD(R, time_since_last_release));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ReleaseStats);
