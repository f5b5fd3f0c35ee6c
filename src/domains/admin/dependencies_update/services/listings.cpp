/*
 * Builds the list of declared dependencies from a manifest and then fills in the latest versions
 * and the outdated flag. Both readers work in two passes: first the sections of the manifest
 * become records, then a map from name to latest version is gathered and applied to each record.
 * For Node that map comes from the version look-up, for Rust from a cargo run topped up with fixed
 * fallbacks. A manifest that is missing or cannot be parsed fails the call, whereas a failed
 * version look-up only leaves less known about the versions.
 */
#include "domains/admin/dependencies_update/services/listings.h"

#include <toml++/toml.h>

#include "domains/admin/dependencies_update/services/npm_registry.h"
#include "domains/admin/dependencies_update/services/project.h"
#include "domains/admin/dependencies_update/services/versions.h"
#include "platform/env/settings.h"
#include "platform/files/read_file.h"
#include "platform/outside/outside.h"
#include "platform/process/tool_output.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

namespace fs = std::filesystem;

namespace {

Result<std::string> read_manifest(const fs::path& path) {
  HALVO_ASSIGN_OR_RETURN(auto bytes, files::read_file_bytes(path));
  return bytes;
}

// Sets only what the manifest tells. The latest version, the outdated flag and the update type
// keep their defaults until a reader fills them in.
DependencyInfo record(std::string name, std::string version, PackageManager manager, PackageCategory category) {
  DependencyInfo d;
  d.name = std::move(name);
  d.current_version = std::move(version);
  d.package_manager = manager;
  d.category = category;
  return d;
}

// A string, or a table's string "version"; anything else "unknown".
std::string cargo_dependency_version(const ::toml::node& entry) {
  // The is_string test keeps a value of another type from passing as version text. An entry like
  // `{ workspace = true }` has no version of its own and ends as "unknown".
  if (auto s = entry.value<std::string>(); s && entry.is_string()) return *s;
  if (auto t = entry.as_table())
    if (auto v = (*t)["version"].value<std::string>(); v && (*t)["version"].is_string()) return *v;
  return "unknown";
}

// Fallback latest versions when cargo outdated gave none for a name.
std::string cargo_fallback(const DependencyInfo& d, const std::string& pinned) {
  // "latest" is a word, not a version, and read_cargo_dependencies does not count it as outdated.
  if (d.name == "rsa") return "latest";
  if (d.name == pinned) {
    const auto& v = d.current_version;
    // The raw text is compared by prefix: "0.7.4" and "0.8.0" give "0.8.1", while "0.8.1" itself
    // and "^0.7" give "unknown" and so are not reported as outdated.
    if ((v.size() >= 3 && v.starts_with("0.7")) || (v.starts_with("0.8") && v != kPinnedVersion))
      return kPinnedVersion;
  }
  return "unknown";
}

}  // namespace

std::string pinned_package_name(const env::Settings& settings) {
  return settings.get_non_empty("HALVO_PINNED_PACKAGE").value_or("sqlx");
}

Result<std::vector<DependencyInfo>> read_package_json_dependencies(const Outside& outside, NodeJsManager manager) {
  auto path = find_manifest(Manifest::package_json);
  if (!path) return fail(manifest_missing_text(Manifest::package_json));
  HALVO_ASSIGN_OR_RETURN(auto text, read_manifest(*path));
  HALVO_ASSIGN_OR_RETURN(auto doc, json::parse(text));

  static constexpr std::pair<const char*, PackageCategory> sections[] = {
      {"dependencies", PackageCategory::Dependencies},
      {"devDependencies", PackageCategory::DevDependencies},
      {"peerDependencies", PackageCategory::PeerDependencies},
      {"optionalDependencies", PackageCategory::OptionalDependencies}};
  std::vector<DependencyInfo> list;
  if (doc.is_object())
    for (const auto& [key, category] : sections) {
      auto it = doc.find(key);
      if (it == doc.end() || !it->is_object()) continue;
      for (const auto& [name, value] : it->items())
        list.push_back(record(name, value.is_string() ? value.get<std::string>() : "unknown",
                              PackageManager::nodejs(manager), category));
    }
  // With nothing declared there is nothing to look up, so neither cache nor registry is touched.
  if (list.empty()) return list;

  auto latest = find_latest_node_versions(outside, dependency_names(list), folder_of(*path));
  for (auto& d : list) {
    auto it = latest.find(d.name);
    if (it == latest.end()) continue;
    d.latest_version = it->second;
    // "unknown" is kept as the latest version to show, but it must not reach the comparison, since
    // it is not a version.
    if (d.latest_version == "unknown") continue;
    d.is_outdated = is_version_outdated(d.current_version, d.latest_version);
    // The update type is set only for an outdated entry whose two versions can be compared;
    // otherwise it keeps its default.
    if (d.is_outdated)
      if (auto step = parse_version_range(d.current_version, d.latest_version)) d.update_type = *step;
  }
  return list;
}

std::map<std::string, std::string> read_cargo_outdated(std::string_view report) {
  std::map<std::string, std::string> latest;
  auto take = [&](const json::Value& doc) {
    if (!doc.is_object()) return;
    auto deps = doc.find("dependencies");
    if (deps == doc.end() || !deps->is_array()) return;
    for (const auto& entry : *deps) {
      if (!entry.is_object()) continue;
      auto name = entry.find("name");
      auto newest = entry.find("latest");
      if (name == entry.end() || !name->is_string() || newest == entry.end() || !newest->is_string()) continue;
      const auto& version = newest->get_ref<const std::string&>();
      // try_emplace keeps the first version seen. If one workspace member reports serde 1.0.200
      // and a later one 1.0.210, the answer stays 1.0.200.
      if (parse_version(version)) latest.try_emplace(name->get<std::string>(), version);
    }
  };
  // One object, or (a workspace) one object per line.
  if (auto whole = json::parse(report)) {
    take(*whole);
    return latest;
  }
  for (auto line : text::lines(report))
    if (auto doc = json::parse(line)) take(*doc);
  return latest;
}

Result<std::vector<DependencyInfo>> read_cargo_dependencies(const Outside& outside) {
  auto path = find_manifest(Manifest::cargo_toml);
  if (!path) return fail(manifest_missing_text(Manifest::cargo_toml));
  HALVO_ASSIGN_OR_RETURN(auto text, read_manifest(*path));
  ::toml::table doc;
  // toml++ reports a syntax error by throwing; it is caught here so that callers see an ordinary
  // failure.
  try {
    doc = ::toml::parse(text, path->string());
  } catch (const ::toml::parse_error& e) {
    return fail(std::string(e.description()));
  }

  static constexpr std::pair<const char*, PackageCategory> sections[] = {
      {"dependencies", PackageCategory::Dependencies}, {"dev-dependencies", PackageCategory::DevDependencies}};
  std::vector<DependencyInfo> list;
  for (const auto& [key, category] : sections) {
    auto table = doc[key].as_table();
    if (!table) continue;
    std::map<std::string, std::string> entries;  // byte order of the names
    // The entries go through a map of text first, which fixes the order in which the records are
    // appended.
    for (const auto& [name, value] : *table) entries.emplace(std::string(name.str()), cargo_dependency_version(value));
    for (auto& [name, version] : entries) {
      auto d = record(name, version, PackageManager::rust(), category);
      d.latest_version = version;
      list.push_back(std::move(d));
    }
  }

  std::map<std::string, std::string> latest;
  auto run = run_tool(outside, "cargo", {"outdated", "--format", "json"}, folder_of(*path), report_limit(outside.setting()));
  // If cargo outdated cannot be run or fails, the map stays empty and each name takes its fallback
  // below. The listing itself still succeeds.
  if (run && run->success()) latest = read_cargo_outdated(process::tool_text(run->out));
  const auto pinned = pinned_package_name(outside.setting());
  // try_emplace leaves a version that cargo reported alone and fills only the gaps. For a name in
  // both sections the first record decides the fallback for both.
  for (const auto& d : list) latest.try_emplace(d.name, cargo_fallback(d, pinned));
  for (auto& d : list) {
    auto it = latest.find(d.name);
    if (it == latest.end()) continue;
    d.latest_version = it->second;
    // This is a test for different text, not for order: "1.0.200" against "1.0.210" is outdated,
    // equal texts are not. The two words are excluded because they would differ from any version.
    d.is_outdated = it->second != "latest" && it->second != "unknown" && it->second != d.current_version;
  }
  return list;
}

std::unordered_map<std::string, DependencyInfo> index_dependencies_by_name(std::vector<DependencyInfo> list) {
  std::unordered_map<std::string, DependencyInfo> index;
  index.reserve(list.size());
  for (auto& d : list) {
    // The name is copied before the record is moved, because the key must not be read from a
    // record already moved from.
    auto name = d.name;
    index.insert_or_assign(std::move(name), std::move(d));
  }
  return index;
}

// Keeps order and repeats, so a name declared in two sections appears twice.
std::vector<std::string> dependency_names(const std::vector<DependencyInfo>& list) {
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto& d : list) names.push_back(d.name);
  return names;
}

}  // namespace halvo::dependencies_update
