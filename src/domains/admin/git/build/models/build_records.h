/*
 * Holds plain data that passes between the build services and the commands, together with the
 * field lists that give each record its JSON form. The structs come first because the field lists
 * at the end name their members. Every list is matched by an instance in build_records.cpp, so a
 * new record needs an entry in both places.
 */
#pragma once
// The records of the build screen: the build configuration and the request of
// the post-build run, its result, the copied files, the build status and the
// platform descriptions, each with its JSON form (keys in declared order).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/json/json.h"

namespace halvo::build {

struct BuildConfig {
  // Empty in both built-in configurations; validate_build_config refuses a blank one, so it has to
  // be filled in before that check.
  std::string version;
  std::string platform;
  std::string dist_dir;           // the updater directory: manifest and copies
  std::string vessa_release_dir;  // carried only
  std::string bundle_dir;         // the bundler's output folder
  std::string updater_url;        // download address of the updater files
  bool auto_cleanup = false;
  bool backup_git = false;  // carried only
  // Lets find_build_artifacts start a full build when it finds no bundle; when false, the same
  // situation is an error.
  bool auto_build = false;

  bool operator==(const BuildConfig&) const = default;
};

struct BuildRequest {
  std::optional<BuildConfig> config;  // none: the post-build defaults
  bool dry_run = false;
  bool verbose = false;  // carried only
};

// copy_files returns only entries with success true and no error, since one failed pair makes its
// whole call fail with a joined message.
struct FileCopyResult {
  std::string source;
  std::string destination;
  bool success = false;
  std::optional<std::string> error;

  bool operator==(const FileCopyResult&) const = default;
};

struct PostBuildResult {
  bool success = false;
  std::string version;
  std::string platform;
  std::vector<FileCopyResult> files_processed;
  bool updater_config_generated = false;
  bool cleanup_performed = false;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Initializing doubles as the fallback of stage_from_text for text it does not know. A new stage
// also needs a row in EnumNames below, and one in stage_from_text if it is to be set from text.
enum class BuildStage {
  Initializing,
  ReadingVersion,
  ValidatingPaths,
  CleaningDirectory,
  GeneratingUpdaterConfig,
  CopyingFiles,
  Completed,
  Failed
};

struct BuildStatus {
  BuildStage stage = BuildStage::Initializing;
  std::string message;
  // A percentage; build_status_record limits it to 0..100.
  float progress = 0;
  // The time in RFC 3339 form, taken from the clock when build_status_record makes the record.
  std::string timestamp;
};

struct BuildPlatform {
  // The bare system name, such as "linux", when it comes from build_platform_info, but
  // "linux-x86_64" in the fixed list of supported_build_platforms.
  std::string name;
  bool supported = false;
  // System and architecture joined by a hyphen, for example "windows-x86_64".
  std::string build_target;
  std::vector<std::string> file_extensions;

  bool operator==(const BuildPlatform&) const = default;
};

struct UpdaterPlatformEntry {
  std::string signature;
  std::string url;
};

struct UpdaterManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  // An ordered map, so the platforms are iterated by key whatever the order they were added in.
  std::map<std::string, UpdaterPlatformEntry> platforms;
};

}  // namespace halvo::build

// A member added to BuildConfig must be named here as well to take part in its JSON form.
HALVO_JSON_EXTERN_RECORD_OF(halvo::build, BuildConfig,
                            HALVO_FIELDS(version, platform, dist_dir, vessa_release_dir, bundle_dir, updater_url,
                                         auto_cleanup, backup_git, auto_build));

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, BuildRequest, HALVO_FIELDS(config, dry_run, verbose));

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, FileCopyResult, HALVO_FIELDS(source, destination, success, error));

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, PostBuildResult,
                            HALVO_FIELDS(success, version, platform, files_processed, updater_config_generated,
                                         cleanup_performed, errors, warnings));

// Stands before the BuildStatus field list, which needs it: a specialization has to be declared
// before its first use.
template <>
struct halvo::json::EnumNames<halvo::build::BuildStage> {
  using S = halvo::build::BuildStage;
  // The names match the enumerators exactly, unlike the lower-case words stage_from_text reads.
  // The size is fixed at 8, so another stage means raising it too.
  static constexpr std::array<std::pair<S, std::string_view>, 8> values{{{S::Initializing, "Initializing"},
                                                                         {S::ReadingVersion, "ReadingVersion"},
                                                                         {S::ValidatingPaths, "ValidatingPaths"},
                                                                         {S::CleaningDirectory, "CleaningDirectory"},
                                                                         {S::GeneratingUpdaterConfig, "GeneratingUpdaterConfig"},
                                                                         {S::CopyingFiles, "CopyingFiles"},
                                                                         {S::Completed, "Completed"},
                                                                         {S::Failed, "Failed"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, BuildStatus, HALVO_FIELDS(stage, message, progress, timestamp));

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, BuildPlatform, HALVO_FIELDS(name, supported, build_target, file_extensions));

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, UpdaterPlatformEntry, HALVO_FIELDS(signature, url));

HALVO_JSON_EXTERN_RECORD_OF(halvo::build, UpdaterManifest, HALVO_FIELDS(version, notes, pub_date, platforms));
