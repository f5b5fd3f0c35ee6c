/*
 * Describes the running system as a Platform value, which the build then uses to find its programs
 * and set its search path. current_platform is the entry point: it returns a copy of the
 * process-wide replacement if there is one, else a description built afresh from the settings. The
 * replacement is shared state, reached only under its mutex.
 */
#include "domains/admin/git/build/platform.h"


#include "domains/admin/git/cleanup/infrastructure/system.h"
#include "platform/env/settings.h"
#include "platform/paths/paths.h"
#include "support/sync/mutex.h"

namespace halvo::build {
namespace {

sync::Mutex replacement_mutex;
std::optional<Platform> replacement HALVO_GUARDED_BY(replacement_mutex);

// The current user's profile folder: USERPROFILE on Windows, else the home folder.
std::string profile_folder(const env::Settings& settings) {
  if (auto p = settings.get_non_empty("USERPROFILE")) return *p;
  if (auto home = paths::home_dir()) return home->string();
  // An empty folder tells windows_platform to leave out the entries that lie under the profile.
  return {};
}

}  // namespace

// With cmd_forms set, "pnpm" gives "pnpm" and "pnpm.cmd"; otherwise just "pnpm".
std::vector<std::string> Platform::program_forms(std::string_view name) const {
  std::vector<std::string> forms{std::string(name)};
  if (cmd_forms) forms.push_back(std::string(name) + ".cmd");
  return forms;
}

std::string Platform::search_path(std::string_view path) const {
  std::string out;
  auto add = [&](std::string_view part) {
    if (part.empty()) return;
    // The separator is written only once something precedes it, so an empty `path` does not
    // produce a leading one.
    if (!out.empty()) out += path_list_separator;
    out += part;
  };
  // Empty pieces inside PATH itself stay as the user has them.
  add(path);
  for (const auto& folder : tool_folders) add(folder);
  return out;
}

// A profile of "C:\Users\me" gives five tool folders, beginning with
// "C:\Users\me\AppData\Roaming\npm"; an empty profile leaves the two nodejs folders. The
// architecture is still that of the real host, even when a test asks for Windows elsewhere.
Platform windows_platform(std::string_view profile) {
  Platform p{.os = "windows", .arch = std::string(cleanup::arch_name()), .postbuild_supported = true,
             .path_list_separator = ';', .cmd_forms = true};
  const std::string base(profile);
  if (!base.empty()) p.tool_folders.push_back(base + "\\AppData\\Roaming\\npm");
  p.tool_folders.push_back("C:\\Program Files\\nodejs");
  p.tool_folders.push_back("C:\\Program Files (x86)\\nodejs");
  if (!base.empty()) {
    p.tool_folders.push_back(base + "\\AppData\\Local\\pnpm");
    p.tool_folders.push_back(base + "\\AppData\\Roaming\\pnpm");
  }
  return p;
}

Platform host_platform(const env::Settings& settings) {
  if (cleanup::os_name() == "windows") return windows_platform(profile_folder(settings));
  // The remaining fields keep their defaults: no post-build support, ':' as separator and no tool
  // folders, so search_path returns its input as it is.
  return Platform{.os = std::string(cleanup::os_name()), .arch = std::string(cleanup::arch_name())};
}

Platform current_platform(const env::Settings& settings) {
  sync::Lock lock(replacement_mutex);
  if (replacement) return *replacement;
  return host_platform(settings);
}

ScopedPlatform::ScopedPlatform(Platform platform) {
  sync::Lock lock(replacement_mutex);
  // Keeping the earlier replacement lets scopes nest: if A is set and then B, destroying B brings
  // A back. They must therefore end in the reverse order of their creation.
  previous_ = std::move(replacement);
  replacement = std::move(platform);
}

ScopedPlatform::~ScopedPlatform() {
  sync::Lock lock(replacement_mutex);
  replacement = std::move(previous_);
}

}  // namespace halvo::build
