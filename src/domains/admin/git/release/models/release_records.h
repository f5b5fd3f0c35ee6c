/*
 * Plain value records and two enums, each paired with a table that tells the JSON code how to
 * spell it. A struct's members are repeated in its HALVO_FIELDS list further down, and an enum's
 * values in its EnumNames array, so an addition has to be made in both places. The release
 * services fill some of the records by position, which makes member order part of the contract.
 * The JSON code is declared extern here and instantiated in release_records.cpp, so a new record
 * needs a line there too.
 */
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
  // nullopt means no value was given, which stays distinct from a given but empty string.
  std::optional<std::string> version;
  std::optional<std::string> commit_message;
  std::optional<std::string> tag_message;
  std::optional<std::string> branch_name;
  bool push_to_remote = true;
  bool create_github_release = false;
  bool generate_changelog = true;
  bool skip_validation = false;

  // Compares member by member, so a new member joins the comparison without a change here.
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

// scan_version_files fills this by position. The first three members are all strings, so swapping
// them would still compile and would silently exchange path and versions.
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

// parse_conventional_commit fills this by position, with the hash and message first and the author
// and date last. Exchanging two neighbouring strings would compile and mix up their values.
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
  // nullopt keeps "no value" apart from a real 0, which the plain counters above cannot do.
  std::optional<std::uint64_t> time_since_last_release;
};

}  // namespace halvo::release

// The array size is written by hand. With a sixth row it no longer compiles until the 5 is raised;
// with a size larger than the rows, the spare rows would be value-initialised to Patch with an
// empty name.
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

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ReleaseConfig,
                            HALVO_FIELDS(release_type, version, commit_message, tag_message, branch_name,
                                         push_to_remote, create_github_release, generate_changelog, skip_validation));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ReleaseResult,
                            HALVO_FIELDS(success, version, tag_name, commit_hash, branch_name, changelog,
                                         validation_results, warnings, errors, release_time));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, VersionFile,
                            HALVO_FIELDS(path, current_version, new_version, file_type, is_updated));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, VersionInfo,
                            HALVO_FIELDS(current_version, new_version, release_type, is_valid, files_to_update));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ChangeEntry,
                            HALVO_FIELDS(commit_hash, commit_message, change_type, scope, description, author, date));

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, ReleaseStats,
                            HALVO_FIELDS(total_commits, files_changed, lines_added, lines_deleted, contributors,
                                         time_since_last_release));
