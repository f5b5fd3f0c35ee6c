/*
 * Locates the project's manifests and prepares each child process before handing it to the runner.
 * run_tool is for work that may take long and use the network, with a limit chosen by the caller;
 * run_local_tool is for short offline questions. run_tool itself relies on run_local_tool to learn
 * which yarn it is about to start.
 */
#include "domains/admin/dependencies_update/services/project.h"

#include <system_error>

#include "platform/env/seconds_setting.h"
#include "platform/env/settings.h"
#include "platform/outside/outside.h"
#include "platform/paths/paths.h"
#include "platform/process/local_tools.h"
#include "platform/process/tool_output.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

std::chrono::milliseconds report_limit(const env::Settings& settings) {
  return env::seconds_setting(settings, "HALVO_DEPS_REPORT_TIMEOUT_SECS", std::chrono::minutes(5));
}

std::chrono::milliseconds change_limit(const env::Settings& settings) {
  return env::seconds_setting(settings, "HALVO_DEPS_CHANGE_TIMEOUT_SECS", std::chrono::minutes(10));
}

namespace fs = std::filesystem;

// The nearest manifest wins, and the subfolder comes last: with both "package.json" and
// "../package.json" there, the first is returned. The path is relative, so it holds only while the
// working folder stays the same.
std::optional<fs::path> find_manifest(Manifest kind) {
  const bool node = kind == Manifest::package_json;
  const std::string file = node ? "package.json" : "Cargo.toml";
  const std::string last = node ? "src/package.json" : "src-vessa/Cargo.toml";
  for (const fs::path& candidate : {fs::path(file), fs::path("..") / file, fs::path("../..") / file, fs::path(last)}) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

std::string manifest_missing_text(Manifest kind) {
  return std::string(kind == Manifest::package_json ? "package.json" : "Cargo.toml") +
         " not found in current directory or parent directories";
}

// A bare "package.json" has an empty parent path, which names no folder to run in, hence ".";
// "../package.json" gives "..".
fs::path folder_of(const fs::path& manifest) {
  auto parent = manifest.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The PNPM_HOME place comes before the HOME one. If both settings lead to the same folder, the
// path is listed twice.
std::vector<fs::path> pnpm_fixed_locations(const env::Settings& settings) {
  std::vector<fs::path> homes, out;
  if (auto h = settings.get_non_empty("PNPM_HOME")) homes.emplace_back(*h);
  if (auto h = settings.get_non_empty("HOME")) homes.push_back(fs::path(*h) / ".local/share/pnpm");
  for (const auto& home : homes) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(home / "pnpm", ec))) out.push_back(home / "pnpm");
  }
  return out;
}

namespace {

// Whether the yarn that answers in `cwd` is yarn 1: the version it gives
// there is that of the yarn it hands the project to (a yarnPath, a
// packageManager field), which is the one that reads the options.
bool is_yarn_classic(const Outside& outside, const std::string& program, const fs::path& cwd) {
  // Only the file name is compared, so a full path to yarn matches too. For other programs the
  // method ends here and no extra process is started.
  const auto name = fs::path(program).filename().string();
  if (name != "yarn" && name != "yarnpkg") return false;
  auto version = run_local_tool(outside, program, {"--version"}, cwd);
  // The dot matters: "1.22.0" matches but "10.0.0" does not. A probe that fails or times out
  // counts as not yarn 1.
  return version && version->success() && !version->timed_out &&
         text::trim(process::tool_text(version->out)).starts_with("1.");
}

}  // namespace

Result<process::Outcome> run_tool(const Outside& outside, std::string program, std::vector<std::string> args,
                                  const fs::path& cwd, std::chrono::milliseconds limit) {
  // Has to come before the next line, which moves `program` away.
  const bool yarn_classic = is_yarn_classic(outside, program, cwd);
  process::Command c{.program = std::move(program), .args = std::move(args), .cwd = cwd, .timeout = limit};
  process::pin_tool_output(c);
  // Where the plain form cannot be pinned, yarn runs as the user's files say.
  if (yarn_classic)
    if (auto cache = paths::cache_dir()) (void)process::pin_yarn_classic_output(c, *cache);
  return outside.runner().run(c);
}

Result<process::Outcome> run_local_tool(const Outside& outside, std::string program, std::vector<std::string> args,
                                        const fs::path& cwd) {
  // There must be no yarn 1 check here: is_yarn_classic calls this method, so the two would call
  // each other without end.
  process::Command c{.program = std::move(program), .args = std::move(args), .cwd = cwd};
  c.timeout = process::probe_time_limit(outside.setting());
  process::keep_package_tools_offline(c);
  process::pin_tool_output(c);
  return outside.runner().run(c);
}

}  // namespace halvo::dependencies_update
