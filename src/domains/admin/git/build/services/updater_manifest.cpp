/*
 * Writes the updater's manifest for one platform and version. The platform picks a row of
 * kPlatforms, the row and the version give the installer's name, and that name leads both to the
 * signature file on disk and to the download address. Nothing is written until the signature has
 * been read and the output path confined.
 */
#include "domains/admin/git/build/services/updater_manifest.h"

#include <array>
#include <filesystem>

#include "domains/admin/git/build/services/file_ops.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/outside/outside.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/time/clock.h"
#include "support/time/format.h"

namespace halvo::build {
namespace {

namespace fs = std::filesystem;

// The views point into string literals, so a row may be used for as long as the program runs.
struct ManifestPlatform {
  std::string_view key;
  std::string_view folder;
  std::string_view prefix;  // installer: prefix + version + suffix
  std::string_view suffix;
};

constexpr std::array<ManifestPlatform, 3> kPlatforms{{
    {"windows-x86_64", "nsis", "Halvo_", "_x64-setup.exe"},
    {"macos-x86_64", "dmg", "Halvo_", "_x64.dmg"},
    {"linux-x86_64", "appimage", "Halvo_", "_x64.AppImage"},
}};

}  // namespace

Status build_updater_manifest(const std::string& version, const std::string& bundle_dir,
                              const std::string& updater_url, const std::string& platform,
                              const std::string& output_path, const Outside& outside) {
  const ManifestPlatform* entry = nullptr;
  for (const auto& p : kPlatforms)
    if (p.key == platform) entry = &p;
  if (!entry) return fail("Unsupported platform: " + text::quoted_start(platform));

  // Version 1.2.0 on windows-x86_64 gives "Halvo_1.2.0_x64-setup.exe", whose signature is read
  // from "nsis/Halvo_1.2.0_x64-setup.exe.sig" below bundle_dir.
  const std::string installer = std::string(entry->prefix) + version + std::string(entry->suffix);
  const std::string signature_file = (fs::path(bundle_dir) / entry->folder / (installer + ".sig")).string();
  auto signature = files::read_text_file(signature_file);
  if (!signature) return fail(signature.error().context("Failed to read signature file: " + text::quoted_start(signature_file) + ": "));

  UpdaterManifest manifest{version, "Automated release for " + version, time::to_rfc3339(outside.time().now()),
                           {}};
  // Trimmed so that a line break at the end of the signature file does not become part of the
  // signature. The slash is added here, so updater_url is expected without one at its end.
  manifest.platforms[platform] = {std::string(text::trim(*signature)), updater_url + "/" + installer};

  // Confined before any folder is created, so a refused path leaves nothing behind on disk.
  auto target = confine_build_write(output_path, outside.setting());
  if (!target) return fail(target.error().context("Failed to write updater config to " + text::quoted_start(output_path) + ": "));
  // A bare file name has no parent, and then there is no folder to create.
  if (const auto parent = fs::path(output_path).parent_path(); !parent.empty())
    if (auto ok = ensure_directory(parent.string()); !ok) return ok;
  if (auto written = files::write_file_atomic(*target, json::to_pretty_text(manifest)); !written)
    return fail(written.error().context("Failed to write updater config to " + text::quoted_start(output_path) + ": "));
  return {};
}

Status updater_manifest_path(const BuildConfig& config, const Outside& outside) {
  return build_updater_manifest(config.version, config.bundle_dir, config.updater_url, config.platform,
                                (fs::path(config.dist_dir) / "updater.json").string(), outside);
}

}  // namespace halvo::build
