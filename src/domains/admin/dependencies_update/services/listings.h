#pragma once
// The project's declared dependencies: `package.json` with the latest npm
// versions, `Cargo.toml` with what `cargo outdated` reports.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "domains/admin/dependencies_update/models/records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}

namespace halvo::dependencies_update {

// "dependencies", "devDependencies", "peerDependencies", "optionalDependencies",
// each in byte order of the names; a name in two sections is listed twice.
Result<std::vector<DependencyInfo>> read_package_json_dependencies(const Outside& outside, NodeJsManager manager);

// "dependencies" and "dev-dependencies"; latest versions from `cargo outdated
// --format json` run in the manifest's folder.
Result<std::vector<DependencyInfo>> read_cargo_dependencies(const Outside& outside);

// The latest versions `cargo outdated --format json` printed: its
// "dependencies" array of {"name", "latest", ...}; a latest that is no
// version ("---", "Removed") is left out.
std::map<std::string, std::string> read_cargo_outdated(std::string_view report);

// The package the updates pin instead of letting cargo move it (the
// project's database client library): the setting HALVO_PINNED_PACKAGE, default "sqlx".
std::string pinned_package_name(const env::Settings& settings);
inline constexpr const char* kPinnedVersion = "0.8.1";

// Records by name; a later record of the same name replaces an earlier one.
std::unordered_map<std::string, DependencyInfo> index_dependencies_by_name(std::vector<DependencyInfo> list);
std::vector<std::string> dependency_names(const std::vector<DependencyInfo>& list);

}  // namespace halvo::dependencies_update
