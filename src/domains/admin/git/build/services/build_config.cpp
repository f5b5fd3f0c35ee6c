/*
 * Supplies the build configuration and the facts around it: default values, the version from the
 * shell's configuration file, checks, platform descriptions and status records. The functions keep
 * no state; they work from their arguments, the Outside's settings and the files below the current
 * directory. Two version readers share version_member but differ in how they treat a bad file, so
 * they are not interchangeable. The platform functions go through current_platform, so a test
 * replacement changes their answers too.
 */
#include "domains/admin/git/build/services/build_config.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "domains/admin/git/build/platform.h"
#include "platform/files/read_file.h"
#include "platform/outside/outside.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/time/clock.h"
#include "support/time/format.h"

namespace halvo::build {
namespace {

namespace fs = std::filesystem;

// The top-level "version" when it is a non-empty string.
std::optional<std::string> version_member(const json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  auto it = v.find("version");
  // The order of the tests matters: get_ref as a string is valid only once the member is known to
  // be one. A "version" of 2 or "" gives nothing, just like a missing one.
  if (it == v.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// An error during the lookup counts as absent, so a candidate in an unreadable folder is passed
// over.
bool config_entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// A system not named here gets an empty list, not an error.
std::vector<std::string> extensions_of(std::string_view os) {
  if (os == "windows") return {".exe", ".msi", ".zip", ".sig"};
  if (os == "macos") return {".app", ".dmg", ".pkg", ".tar.gz"};
  if (os == "linux") return {".AppImage", ".deb", ".rpm", ".tar.gz"};
  return {};
}

}  // namespace

std::string default_updater_url(const Outside& outside) { return outside.base_url("updater"); }

BuildConfig default_build_config(const Outside& outside) {
  return BuildConfig{.version = "",
                     .platform = "windows-x86_64",
                     .dist_dir = "./updater/",
                     .vessa_release_dir = "./src-vessa/target/release/",
                     .bundle_dir = "./src-vessa/target/release/bundle",
                     .updater_url = default_updater_url(outside),
                     .auto_cleanup = true,
                     .backup_git = true,
                     .auto_build = true};
}

// Differs from default_build_config in the release folders and in backup_git, which is off here;
// the platform, the updater address and the other two switches are the same.
BuildConfig resolve_build_dirs(const Outside& outside) {
  auto dist = outside.setting().get("UPDATER_DIST_DIR");
  // A setting that is not valid UTF-8 is treated as unset, so the built-in folder applies. An
  // empty setting is kept, because get is used here and not get_non_empty.
  if (dist && !text::is_valid_utf8(*dist)) dist.reset();
  return BuildConfig{.version = "",
                     .platform = "windows-x86_64",
                     .dist_dir = dist ? *dist : std::string("./updater/public/releases/"),
                     .vessa_release_dir = "./src-vessa/target/release/bundle/",
                     .bundle_dir = "./src-vessa/target/release/bundle/",
                     .updater_url = default_updater_url(outside),
                     .auto_cleanup = true,
                     .backup_git = false,
                     .auto_build = true};
}

Result<std::string> read_config_version() {
  constexpr std::array<std::string_view, 3> candidates{"src-vessa/vessa.conf.json", "vessa.conf.json",
                                                       "../src-vessa/vessa.conf.json"};
  // Existence alone picks the file. If src-vessa/vessa.conf.json exists but is malformed, the call
  // fails, even when a good vessa.conf.json lies in the current directory.
  auto found = std::find_if(candidates.begin(), candidates.end(),
                            [](std::string_view c) { return config_entry_exists(fs::path(c)); });
  if (found == candidates.end()) return fail("vessa.conf.json not found in any expected location");
  const std::string path(*found);
  auto content = files::read_text_file(path);
  if (!content) return fail(content.error().context("Failed to read " + path + ": "));
  auto parsed = json::parse(*content);
  if (!parsed) return fail(parsed.error().context("Failed to parse JSON: "));
  auto version = version_member(*parsed);
  if (!version) return fail("Version field not found or empty");
  return *version;
}

// More lenient than read_config_version: with a malformed first file and version "1.2.0" in the
// second, it returns "1.2.0". The reasons for skipping files are dropped, so a total failure gives
// one general message.
Result<std::string> find_shell_config_version() {
  constexpr std::array<std::string_view, 4> candidates{"src-vessa/vessa.conf.json", "../src-vessa/vessa.conf.json",
                                                       "../../src-vessa/vessa.conf.json", "vessa.conf.json"};
  for (auto candidate : candidates) {
    auto content = files::read_text_file(fs::path(candidate));
    if (!content) continue;
    auto parsed = json::parse(*content);
    if (!parsed) continue;
    if (auto version = version_member(*parsed)) return *version;
  }
  return fail("Could not find or read vessa.conf.json in any of the expected locations");
}

// Stops at the first problem, so one message comes back even when several fields are wrong. The
// bundle folder is the only path looked up on disk; the updater address only has to be non-blank.
Status validate_build_config(const BuildConfig& config) {
  if (text::is_blank(config.version)) return fail("Version cannot be empty");
  if (text::is_blank(config.platform)) return fail("Platform cannot be empty");
  if (text::is_blank(config.updater_url)) return fail("Updater URL cannot be empty");
  if (!config_entry_exists(fs::path(config.bundle_dir)))
    return fail("Bundle directory does not exist: " + text::quoted_start(config.bundle_dir));
  return {};
}

// Matches whole words and is case-sensitive: "copying_files" gives CopyingFiles, but
// "CopyingFiles" gives Initializing. "initializing" needs no row, as the fallback already covers
// it.
BuildStage stage_from_text(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, BuildStage>, 7> names{{
      {"reading_version", BuildStage::ReadingVersion},
      {"validating_paths", BuildStage::ValidatingPaths},
      {"cleaning_directory", BuildStage::CleaningDirectory},
      {"generating_updater_config", BuildStage::GeneratingUpdaterConfig},
      {"copying_files", BuildStage::CopyingFiles},
      {"completed", BuildStage::Completed},
      {"failed", BuildStage::Failed},
  }};
  for (const auto& [name, stage] : names)
    if (name == text) return stage;
  return BuildStage::Initializing;
}

BuildStatus build_status_record(BuildStage stage, std::string message, float progress, const time::Clock& clock) {
  // A NaN progress cannot come from JSON; it would stay NaN through the clamp.
  return BuildStatus{stage, std::move(message), std::clamp(progress, 0.0f, 100.0f),
                     time::to_rfc3339(clock.now())};
}

BuildPlatform build_platform_info(const env::Settings& settings) {
  const auto p = current_platform(settings);
  // On a 64-bit Linux host this gives the name "linux", not supported, and the build target
  // "linux-x86_64".
  return BuildPlatform{p.os, p.postbuild_supported, p.os + "-" + p.arch, extensions_of(p.os)};
}

// Relies on the platform's postbuild_supported flag, not on its name, so a ScopedPlatform with the
// flag set passes on other systems.
Status check_postbuild_platform(const env::Settings& settings) {
  const auto info = build_platform_info(settings);
  if (info.supported) return {};
  return fail("Platform '" + info.name +
              "' is not supported for postbuild operations. Currently only Windows is supported.");
}

// Does not depend on the host. The extension lists are its own and shorter than those of
// extensions_of: Windows has no ".zip" here, macOS and Linux no ".tar.gz".
std::vector<BuildPlatform> supported_build_platforms() {
  return {{"windows-x86_64", true, "windows-x86_64", {".exe", ".msi", ".sig"}},
          {"macos-x86_64", false, "macos-x86_64", {".app", ".dmg", ".pkg"}},
          {"linux-x86_64", false, "linux-x86_64", {".AppImage", ".deb", ".rpm"}}};
}

}  // namespace halvo::build
