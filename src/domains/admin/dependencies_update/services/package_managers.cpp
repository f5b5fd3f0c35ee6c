/*
 * Finds out which package managers answer on this machine by running each with `--version` and
 * keeping the text it prints. The full detection adds which manifest and lock files lie in the
 * working folder; the single check wants only a yes or no. Both use the same probes, so they must
 * be changed together to keep agreeing.
 */
#include "domains/admin/dependencies_update/services/package_managers.h"

#include <filesystem>
#include <optional>
#include <string>

#include "domains/admin/dependencies_update/services/project.h"
#include "platform/outside/outside.h"
#include "platform/process/tool_output.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

namespace fs = std::filesystem;

namespace {

// No value when the program cannot start or exits without success. The output is trimmed because
// tools end it with a newline: "10.2.0\n" gives "10.2.0".
std::optional<std::string> probe(const Outside& outside, const std::string& program,
                                 std::vector<std::string> args = {"--version"}) {
  auto run = run_local_tool(outside, program, std::move(args), {});
  if (!run || !run->success()) return std::nullopt;
  return std::string(text::trim(process::tool_text(run->out)));
}

// pnpm on PATH, one npx finds installed (it neither downloads nor asks the registry), or
// pnpm's own install folder.
std::optional<std::string> probe_pnpm(const Outside& outside) {
  // The first answer wins, and the order is the one run_pnpm_install follows when it looks for a
  // pnpm to run.
  if (auto v = probe(outside, "pnpm")) return v;
  if (auto v = probe(outside, "npx", {"--no", "--", "pnpm", "--version"})) return v;
  for (const auto& path : pnpm_fixed_locations(outside.setting()))
    if (auto v = probe(outside, path.string())) return v;
  return std::nullopt;
}

std::optional<std::string> present(const char* file) {
  std::error_code ec;
  // Looks at the entry itself without following a link, so a dangling link counts as present. The
  // `ec` form reports trouble without throwing.
  if (fs::exists(fs::symlink_status(file, ec))) return std::string(file);
  return std::nullopt;
}

// A manager that answers is listed as available even where neither of its files is present; those
// two fields then stay empty.
PackageManagerInfo found(PackageManager m, std::string version, const char* config, const char* lock) {
  return {m, true, std::move(version), present(config), present(lock)};
}

}  // namespace

std::vector<PackageManagerInfo> detect_package_managers(const Outside& outside) {
  std::vector<PackageManagerInfo> list;
  if (auto v = probe_pnpm(outside))
    list.push_back(found(PackageManager::nodejs(NodeJsManager::Pnpm), *v, "package.json", "pnpm-lock.yaml"));
  if (auto v = probe(outside, "npm"))
    list.push_back(found(PackageManager::nodejs(NodeJsManager::Npm), *v, "package.json", "package-lock.json"));
  if (auto v = probe(outside, "yarn"))
    list.push_back(found(PackageManager::nodejs(NodeJsManager::Yarn), *v, "package.json", "yarn.lock"));
  if (auto v = probe(outside, "cargo")) list.push_back(found(PackageManager::rust(), *v, "Cargo.toml", "Cargo.lock"));
  // Gives callers something to show as unavailable instead of an empty list.
  if (list.empty()) {
    list.push_back({PackageManager::nodejs(NodeJsManager::Npm), false, std::nullopt, std::nullopt, std::nullopt});
    list.push_back({PackageManager::rust(), false, std::nullopt, std::nullopt, std::nullopt});
  }
  return list;
}

// Probes only the manager asked about: the answer is the one the whole detection would give.
bool check_manager_available(const Outside& outside, const PackageManager& manager) {
  if (manager.is_rust()) return probe(outside, "cargo").has_value();
  // pnpm needs the wider search: a plain probe would deny one that is reachable only through npx
  // or in its own install folder.
  if (manager.node == NodeJsManager::Pnpm) return probe_pnpm(outside).has_value();
  return probe(outside, std::string(program_of(manager.node))).has_value();
}

}  // namespace halvo::dependencies_update
