/*
 * Takes a finished bundler build to a filled updater directory. run_postbuild drives the steps in
 * a fixed order and gathers the outcome in one PostBuildResult, while artifacts_of turns platform
 * and version into a folder and file name for copy_platform_artifacts. The updater directory is
 * confined and created before it is emptied, and emptied before the manifest and the installer go
 * in, since a later clean-up would delete both.
 */
#include "domains/admin/git/build/services/postbuild.h"

#include <filesystem>

#include "domains/admin/git/build/services/app_build.h"
#include "domains/admin/git/build/services/build_config.h"
#include "domains/admin/git/build/services/file_ops.h"
#include "domains/admin/git/build/services/updater_manifest.h"
#include "domains/admin/git/build/signing/bundler_signing.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::build {
namespace {

namespace fs = std::filesystem;

struct Artifacts {
  std::string folder;
  std::string installer;
};

// The Windows folder is checked here for a clearer error; for the other platforms a missing folder
// first shows when the copy is tried. Version 1.2.0 on linux-x86_64 gives "halvo_1.2.0_amd64.deb"
// in the deb folder of bundle_dir.
Result<Artifacts> artifacts_of(const BuildConfig& config) {
  const fs::path bundle(config.bundle_dir);
  const std::string& v = config.version;
  if (config.platform == "windows-x86_64") {
    const auto folder = (bundle / "nsis").string();
    std::error_code ec;
    if (!fs::exists(folder, ec)) return fail("NSIS build artifacts not found: " + text::quoted_start(folder));
    return Artifacts{folder, "Halvo_" + v + "_x64-setup.exe"};
  }
  if (config.platform == "darwin-aarch64" || config.platform == "darwin-x86_64")
    return Artifacts{(bundle / "dmg").string(), "Halvo_" + v + ".dmg"};
  if (config.platform == "linux-x86_64") return Artifacts{(bundle / "deb").string(), "halvo_" + v + "_amd64.deb"};
  return fail("Unsupported platform: " + text::quoted_start(config.platform));
}

}  // namespace

Result<std::vector<FileCopyResult>> copy_platform_artifacts(const BuildConfig& config, bool dry_run,
                                                            const env::Settings& settings) {
  HALVO_ASSIGN_OR_RETURN(auto found, artifacts_of(config));
  std::vector<CopyPair> pairs;
  // The signature lies beside the installer under the same name plus ".sig", and both keep their
  // names in dist_dir.
  for (const auto& name : {found.installer, found.installer + ".sig"})
    pairs.emplace_back((fs::path(found.folder) / name).string(), (fs::path(config.dist_dir) / name).string());
  if (!dry_run) return copy_files(pairs, settings);
  std::vector<FileCopyResult> planned;
  // Planned entries are marked true although no source was looked for and nothing was copied.
  for (auto& [source, destination] : pairs) planned.push_back({source, destination, true, std::nullopt});
  return planned;
}

Result<PostBuildResult> run_postbuild(const BuildRequest& request, const Outside& outside) {
  PostBuildResult result;
  // Failures travel inside a returned record, so callers must look at `success`; flags set by
  // earlier steps stay set and show how far the run came.
  const auto stop = [&](std::string why) {
    result.errors.push_back(std::move(why));
    result.success = false;
    return result;
  };
  if (auto supported = check_postbuild_platform(outside.setting()); !supported) return stop(supported.error().text());

  // Whatever happens here, the run goes on: the bundler signs when it can.
  (void)arm_bundler_signing();

  // A copy, so the version filled in below never reaches the caller's request.
  BuildConfig config = request.config ? *request.config : resolve_build_dirs(outside);
  result.platform = config.platform;
  if (config.version.empty()) {
    HALVO_ASSIGN_OR_RETURN(auto version, read_config_version());
    config.version = std::move(version);
  }
  result.version = config.version;

  // Comes before the updater directory is touched: without build output the run ends with the old
  // release files still in place.
  if (auto artifacts = find_build_artifacts(config, outside); !artifacts) return stop(artifacts.error().text());

  // The updater directory must be one the build tools may write: an empty
  // dist_dir never stands for the working directory.
  auto dist = confine_build_write(config.dist_dir, outside.setting());
  if (!dist) return stop("Failed to setup directories: " + dist.error().text());
  std::error_code ec;
  fs::create_directories(*dist, ec);
  if (ec || !fs::is_directory(*dist, ec)) return stop("Failed to setup directories");

  if (config.auto_cleanup && !request.dry_run) {
    // The empty keep list removes every entry, an earlier manifest and installer included.
    auto cleaned = clean_directory(config.dist_dir, {}, outside.setting());
    if (!cleaned) return stop("Failed to clean updater directory: " + cleaned.error().text());
    result.cleanup_performed = true;
  }
  if (!request.dry_run) {
    if (auto written = updater_manifest_path(config, outside); !written)
      return stop("Failed to generate updater config: " + written.error().text());
    result.updater_config_generated = true;
  }
  auto copied = copy_platform_artifacts(config, request.dry_run, outside.setting());
  if (!copied) return stop("Failed to copy build artifacts: " + copied.error().text());
  result.files_processed = std::move(*copied);
  result.success = true;
  return result;
}

}  // namespace halvo::build
