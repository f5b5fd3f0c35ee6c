#pragma once
// What the build tools ask of the system they run on: its name and
// architecture, whether the post-build run supports it (Windows only), how
// the search path separates its folders, in which forms a package manager is
// found (Windows also has the "NAME.cmd" wrappers), and which tool folders of
// the user's Node.js, npm and pnpm installations go on the search path of the
// front-end build. Tests replace it with ScopedPlatform to run the
// Windows-only road here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvo::env {
class Settings;
}

namespace halvo::build {

struct Platform {
  std::string os;    // "windows", "macos", "linux" or another system's name
  std::string arch;  // "x86_64", "aarch64", ...
  bool postbuild_supported = false;
  char path_list_separator = ':';
  bool cmd_forms = false;                 // package managers also come as NAME.cmd
  std::vector<std::string> tool_folders;  // appended to the front-end build's search path

  // The names under which a package manager is tried, in order: NAME, then
  // NAME.cmd where the system has those.
  std::vector<std::string> program_forms(std::string_view name) const;
  // `path`, then the tool folders, joined by the separator; empty parts are
  // left out, as an empty entry would mean the working directory.
  std::string search_path(std::string_view path) const;
};

// Windows with the tool folders of the given user profile folder.
Platform windows_platform(std::string_view profile);
// The system this program runs on; on Windows the tool folders are those of
// the user profile the settings name (USERPROFILE, else the home folder).
Platform host_platform(const env::Settings& settings);
// The test replacement while one is set, else host_platform(settings).
Platform current_platform(const env::Settings& settings);

// Replaces current_platform() for the lifetime of the object (process-wide).
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  std::optional<Platform> previous_;
};

}  // namespace halvo::build
