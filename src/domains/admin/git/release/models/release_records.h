#pragma once
// The release records as the front end reads and writes them: release
// options and outcome, version files and the current-version record, change
// entries and the release statistics. Objects keep the listed key order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/release/models/change_type.h"
#include "domains/admin/git/release/models/check_records.h"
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
      field("release_type", &R::release_type), field("version", &R::version),
      field("commit_message", &R::commit_message), field("tag_message", &R::tag_message),
      field("branch_name", &R::branch_name), field("push_to_remote", &R::push_to_remote),
      field("create_github_release", &R::create_github_release), field("generate_changelog", &R::generate_changelog),
      field("skip_validation", &R::skip_validation));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ReleaseConfig);

template <>
struct halvo::json::Record<halvo::release::ReleaseResult> {
  using R = halvo::release::ReleaseResult;
  static constexpr std::string_view name = "ReleaseResult";
  static constexpr auto fields = std::make_tuple(
      field("success", &R::success), field("version", &R::version), field("tag_name", &R::tag_name),
      field("commit_hash", &R::commit_hash), field("branch_name", &R::branch_name), field("changelog", &R::changelog),
      field("validation_results", &R::validation_results), field("warnings", &R::warnings),
      field("errors", &R::errors), field("release_time", &R::release_time));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ReleaseResult);

template <>
struct halvo::json::Record<halvo::release::VersionFile> {
  using R = halvo::release::VersionFile;
  static constexpr std::string_view name = "VersionFile";
  static constexpr auto fields =
      std::make_tuple(field("path", &R::path), field("current_version", &R::current_version),
                      field("new_version", &R::new_version), field("file_type", &R::file_type),
                      field("is_updated", &R::is_updated));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::VersionFile);

template <>
struct halvo::json::Record<halvo::release::VersionInfo> {
  using R = halvo::release::VersionInfo;
  static constexpr std::string_view name = "VersionInfo";
  static constexpr auto fields =
      std::make_tuple(field("current_version", &R::current_version), field("new_version", &R::new_version),
                      field("release_type", &R::release_type), field("is_valid", &R::is_valid),
                      field("files_to_update", &R::files_to_update));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::VersionInfo);

template <>
struct halvo::json::Record<halvo::release::ChangeEntry> {
  using R = halvo::release::ChangeEntry;
  static constexpr std::string_view name = "ChangeEntry";
  static constexpr auto fields = std::make_tuple(
      field("commit_hash", &R::commit_hash), field("commit_message", &R::commit_message),
      field("change_type", &R::change_type), field("scope", &R::scope), field("description", &R::description),
      field("author", &R::author), field("date", &R::date));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ChangeEntry);

template <>
struct halvo::json::Record<halvo::release::ReleaseStats> {
  using R = halvo::release::ReleaseStats;
  static constexpr std::string_view name = "ReleaseStats";
  static constexpr auto fields = std::make_tuple(
      field("total_commits", &R::total_commits), field("files_changed", &R::files_changed),
      field("lines_added", &R::lines_added), field("lines_deleted", &R::lines_deleted),
      field("contributors", &R::contributors), field("time_since_last_release", &R::time_since_last_release));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::ReleaseStats);
