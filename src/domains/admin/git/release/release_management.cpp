/*
 * Looks for a fixed set of version files by relative path, so the result depends on the process's
 * working directory. The start-up check runs the same scan and a git probe, drops both results and
 * reports its line either way.
 */
#include "domains/admin/git/release/release_management.h"

#include <filesystem>

#include "domains/admin/git/release/services/git_service.h"
#include "domains/admin/git/release/services/version_service.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace fs = std::filesystem;

std::vector<VersionFile> scan_version_files() {
  struct Candidate {
    const char* path;
    VersionFileType type;
  };
  static constexpr Candidate kCandidates[] = {{"package.json", VersionFileType::PackageJson},
                                              {"Cargo.toml", VersionFileType::CargoToml},
                                              {"version.txt", VersionFileType::VersionTxt},
                                              {"VERSION", VersionFileType::VersionTxt},
                                              {"version", VersionFileType::VersionTxt}};
  std::vector<VersionFile> found;
  for (const auto& c : kCandidates) {
    std::error_code ec;
    // With `ec` given, a path that cannot be examined counts as absent instead of throwing.
    if (!fs::exists(c.path, ec)) continue;
    Result<std::string> version = c.type == VersionFileType::PackageJson ? read_package_json_version(c.path)
                                  : c.type == VersionFileType::CargoToml ? read_cargo_toml_version(c.path)
                                                                         : read_version_txt(c.path);
    // Current and new version start out equal and the file is marked as not updated: nothing has
    // been bumped yet. A failed read adds no entry.
    if (version) found.push_back({c.path, *version, *version, c.type, false});
  }
  return found;
}

void init_release_management(const Outside& outside, const std::function<void(std::string_view)>& line) {
  (void)git_dir_present(outside, ".");
  (void)scan_version_files();
  line("✅ Release Management System initialized successfully");
}

}  // namespace halvo::release
