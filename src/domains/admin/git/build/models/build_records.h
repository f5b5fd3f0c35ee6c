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
  std::string version;
  std::string platform;
  std::string dist_dir;           // the updater directory: manifest and copies
  std::string vessa_release_dir;  // carried only
  std::string bundle_dir;         // the bundler's output folder
  std::string updater_url;        // download address of the updater files
  bool auto_cleanup = false;
  bool backup_git = false;  // carried only
  bool auto_build = false;

  bool operator==(const BuildConfig&) const = default;
};

struct BuildRequest {
  std::optional<BuildConfig> config;  // none: the post-build defaults
  bool dry_run = false;
  bool verbose = false;  // carried only
};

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
  float progress = 0;
  std::string timestamp;
};

struct BuildPlatform {
  std::string name;
  bool supported = false;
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
  std::map<std::string, UpdaterPlatformEntry> platforms;
};

}  // namespace halvo::build

template <>
struct halvo::json::Record<halvo::build::BuildConfig> {
  using C = halvo::build::BuildConfig;
  static constexpr std::string_view name = "BuildConfig";
  static constexpr auto fields =
      std::make_tuple(field("version", &C::version), field("platform", &C::platform), field("dist_dir", &C::dist_dir),
                      field("vessa_release_dir", &C::vessa_release_dir), field("bundle_dir", &C::bundle_dir),
                      field("updater_url", &C::updater_url), field("auto_cleanup", &C::auto_cleanup),
                      field("backup_git", &C::backup_git), field("auto_build", &C::auto_build));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::BuildConfig);

template <>
struct halvo::json::Record<halvo::build::BuildRequest> {
  using R = halvo::build::BuildRequest;
  static constexpr std::string_view name = "BuildRequest";
  static constexpr auto fields =
      std::make_tuple(field("config", &R::config), field("dry_run", &R::dry_run), field("verbose", &R::verbose));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::BuildRequest);

template <>
struct halvo::json::Record<halvo::build::FileCopyResult> {
  using F = halvo::build::FileCopyResult;
  static constexpr std::string_view name = "FileCopyResult";
  static constexpr auto fields = std::make_tuple(field("source", &F::source), field("destination", &F::destination),
                                                 field("success", &F::success), field("error", &F::error));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::FileCopyResult);

template <>
struct halvo::json::Record<halvo::build::PostBuildResult> {
  using P = halvo::build::PostBuildResult;
  static constexpr std::string_view name = "PostBuildResult";
  static constexpr auto fields = std::make_tuple(
      field("success", &P::success), field("version", &P::version), field("platform", &P::platform),
      field("files_processed", &P::files_processed), field("updater_config_generated", &P::updater_config_generated),
      field("cleanup_performed", &P::cleanup_performed), field("errors", &P::errors), field("warnings", &P::warnings));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::PostBuildResult);

template <>
struct halvo::json::EnumNames<halvo::build::BuildStage> {
  using S = halvo::build::BuildStage;
  static constexpr std::array<std::pair<S, std::string_view>, 8> values{{{S::Initializing, "Initializing"},
                                                                         {S::ReadingVersion, "ReadingVersion"},
                                                                         {S::ValidatingPaths, "ValidatingPaths"},
                                                                         {S::CleaningDirectory, "CleaningDirectory"},
                                                                         {S::GeneratingUpdaterConfig, "GeneratingUpdaterConfig"},
                                                                         {S::CopyingFiles, "CopyingFiles"},
                                                                         {S::Completed, "Completed"},
                                                                         {S::Failed, "Failed"}}};
};

template <>
struct halvo::json::Record<halvo::build::BuildStatus> {
  using S = halvo::build::BuildStatus;
  static constexpr std::string_view name = "BuildStatus";
  static constexpr auto fields = std::make_tuple(field("stage", &S::stage), field("message", &S::message),
                                                 field("progress", &S::progress), field("timestamp", &S::timestamp));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::BuildStatus);

template <>
struct halvo::json::Record<halvo::build::BuildPlatform> {
  using P = halvo::build::BuildPlatform;
  static constexpr std::string_view name = "BuildPlatform";
  static constexpr auto fields = std::make_tuple(field("name", &P::name), field("supported", &P::supported),
                                                 field("build_target", &P::build_target),
                                                 field("file_extensions", &P::file_extensions));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::BuildPlatform);

template <>
struct halvo::json::Record<halvo::build::UpdaterPlatformEntry> {
  using E = halvo::build::UpdaterPlatformEntry;
  static constexpr std::string_view name = "UpdaterPlatformEntry";
  static constexpr auto fields = std::make_tuple(field("signature", &E::signature), field("url", &E::url));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::UpdaterPlatformEntry);

template <>
struct halvo::json::Record<halvo::build::UpdaterManifest> {
  using M = halvo::build::UpdaterManifest;
  static constexpr std::string_view name = "UpdaterManifest";
  static constexpr auto fields = std::make_tuple(field("version", &M::version), field("notes", &M::notes),
                                                 field("pub_date", &M::pub_date), field("platforms", &M::platforms));
};
HALVO_JSON_EXTERN_RECORD(halvo::build::UpdaterManifest);
