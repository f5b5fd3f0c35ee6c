/*
 * Defines the data that the dependency commands take and answer, and ties each type to its JSON
 * form. PackageManager has a codec of its own, enumerations go through name tables, and the other
 * structs are mapped by field lists at the end. A new field therefore needs an entry in its struct
 * and in its list, and a new enumerator one in its table. The member initializers are the values a
 * record has until code sets them.
 */
#pragma once
// The records the dependency commands exchange with the front end, with their
// JSON forms: keys in declared order, absent optionals as null, enumerations
// as their names. `PackageManager` is {"NodeJs":{"manager":"Npm"}} or "Rust".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json/json.h"

namespace halvo::time {
// A forward declaration is enough, as the clock is only taken by reference here.
class Clock;
}

namespace halvo::dependencies_update {

enum class NodeJsManager { Pnpm, Npm, Yarn };

// A choice between Rust and one of the Node managers, kept as a tag and a value. Build it with the
// factories so that the two members agree, and test is_rust() before reading `node`.
struct PackageManager {
  enum class Kind { NodeJs, Rust };
  // A default-built value means Rust, and so does a DependencyInfo or UpdateRequest whose manager
  // was never set.
  Kind kind = Kind::Rust;
  NodeJsManager node = NodeJsManager::Npm;  // meaningful for NodeJs only

  static PackageManager nodejs(NodeJsManager m) { return {Kind::NodeJs, m}; }
  // Npm is only a filler here; nothing may be concluded from it.
  static PackageManager rust() { return {Kind::Rust, NodeJsManager::Npm}; }
  bool is_rust() const { return kind == Kind::Rust; }
  // `node` is left out of the comparison for Rust, so two Rust values are equal whatever it holds,
  // while NodeJs with Yarn differs from NodeJs with Npm.
  bool operator==(const PackageManager& o) const { return kind == o.kind && (is_rust() || node == o.node); }
};

// The program name of a Node manager: "pnpm", "npm", "yarn".
std::string_view program_of(NodeJsManager m);

enum class PackageCategory { Dependencies, DevDependencies, PeerDependencies, OptionalDependencies, Workspace };
enum class UpdateType { Patch, Minor, Major, Breaking, None };
enum class VulnerabilitySeverity { Low, Medium, High, Critical };
enum class UpdateOperation { Update, Delete, Install, Audit };

// A finding whose severity is never set stays Medium, and audit_result_of counts it as such.
struct Vulnerability {
  std::string id;
  std::string title;
  std::string description;
  VulnerabilitySeverity severity = VulnerabilitySeverity::Medium;
  std::optional<std::string> cve;
  std::optional<std::string> url;
  bool operator==(const Vulnerability&) const = default;
};

// One package as listed. The flags and `update_type` are stored, not derived from the two
// versions: an entry whose `is_outdated` is never set is dropped by get_outdated_packages even if
// its versions differ.
struct DependencyInfo {
  std::string name;
  std::string current_version;
  std::string latest_version = "unknown";
  PackageManager package_manager;
  PackageCategory category = PackageCategory::Dependencies;
  std::optional<std::string> description, homepage, repository, license;
  std::vector<Vulnerability> security_issues;
  UpdateType update_type = UpdateType::None;
  bool is_outdated = false;
  bool is_vulnerable = false;
  std::optional<std::string> last_updated;
};

struct UpdateSummary {
  std::uint64_t total_packages = 0, updated_packages = 0, failed_packages = 0, security_fixes = 0,
                breaking_changes = 0, update_time = 0;
};

// `updated_packages` and `failed_packages` are lists here, while the fields of the same names in
// `summary` are counts. Nothing in the struct keeps them in step, so whoever fills one must fill
// the other. `success` starts false and has to be set.
struct UpdateResult {
  bool success = false;
  std::vector<DependencyInfo> updated_packages;
  std::vector<std::string> failed_packages, errors, warnings;
  UpdateSummary summary;
};

// The total and the four counts repeat what the list holds; build it through audit_result_of so
// that they match.
struct SecurityAuditResult {
  std::vector<Vulnerability> vulnerabilities;
  std::uint64_t total_vulnerabilities = 0, critical_count = 0, high_count = 0, medium_count = 0, low_count = 0,
                audit_time = 0;
};

// The optionals are for what was not found; they are independent of `is_available`, which starts
// false.
struct PackageManagerInfo {
  PackageManager manager;
  bool is_available = false;
  std::optional<std::string> version, config_file, lock_file;
};

// A default-built value has empty pattern lists; default_dependencies_config gives the one with
// the patterns filled in.
struct DependenciesConfig {
  bool auto_update = false, security_audit = true, dry_run_default = true, backup_before_update = true;
  std::vector<std::string> exclude_patterns, include_patterns;
  std::uint64_t max_concurrent_updates = 5;
};

// `dry_run` starts false and is not linked to `dry_run_default` of the configuration, which starts
// true.
struct UpdateRequest {
  std::vector<std::string> packages;
  PackageManager package_manager;
  UpdateOperation operation = UpdateOperation::Update;
  bool dry_run = false;
  bool force = false;
};

DependenciesConfig default_dependencies_config();

// Counts the findings by severity; `audit_time` is left to the caller.
SecurityAuditResult audit_result_of(std::vector<Vulnerability> findings);

// Reading can fail and so gives a Result; writing has a form for both kinds. A value written by
// the second reads back as an equal one.
Result<PackageManager> read_package_manager(const json::Value& v);
json::Value package_manager_value(const PackageManager& m);

// Whole seconds since the Unix epoch by `clock`; 0 before the epoch.
std::uint64_t unix_now(const time::Clock& clock);

}  // namespace halvo::dependencies_update

// Plugs the two functions above in as template arguments, so they must be declared first. It must
// itself stand before the records below that hold a PackageManager, or their fields would be
// mapped without it.
template <>
struct halvo::json::Codec<halvo::dependencies_update::PackageManager>
    : halvo::json::ValueCodec<halvo::dependencies_update::PackageManager, halvo::dependencies_update::read_package_manager,
                              halvo::dependencies_update::package_manager_value> {};

// N must equal the number of pairs. Too small a number does not compile, but one too large does:
// the spare slots would hold the enumerator of value 0 with an empty name. The pairs contain
// commas, which is why they are taken as variable arguments and joined again inside the braces.
#define HALVO_DEPS_ENUM(E, N, ...)                                      \
  template <>                                                           \
  struct halvo::json::EnumNames<E> {                                    \
    static constexpr std::array<std::pair<E, std::string_view>, N> values{{__VA_ARGS__}}; \
  };

// The strings are the JSON names the front end sees, so renaming an enumerator in C++ leaves the
// exchange unchanged as long as its string stays.
HALVO_DEPS_ENUM(halvo::dependencies_update::NodeJsManager, 3, {halvo::dependencies_update::NodeJsManager::Pnpm, "Pnpm"},
                {halvo::dependencies_update::NodeJsManager::Npm, "Npm"}, {halvo::dependencies_update::NodeJsManager::Yarn, "Yarn"})
HALVO_DEPS_ENUM(halvo::dependencies_update::PackageCategory, 5, {halvo::dependencies_update::PackageCategory::Dependencies, "Dependencies"},
                {halvo::dependencies_update::PackageCategory::DevDependencies, "DevDependencies"},
                {halvo::dependencies_update::PackageCategory::PeerDependencies, "PeerDependencies"},
                {halvo::dependencies_update::PackageCategory::OptionalDependencies, "OptionalDependencies"},
                {halvo::dependencies_update::PackageCategory::Workspace, "Workspace"})
HALVO_DEPS_ENUM(halvo::dependencies_update::UpdateType, 5, {halvo::dependencies_update::UpdateType::Patch, "Patch"},
                {halvo::dependencies_update::UpdateType::Minor, "Minor"}, {halvo::dependencies_update::UpdateType::Major, "Major"},
                {halvo::dependencies_update::UpdateType::Breaking, "Breaking"}, {halvo::dependencies_update::UpdateType::None, "None"})
HALVO_DEPS_ENUM(halvo::dependencies_update::VulnerabilitySeverity, 4, {halvo::dependencies_update::VulnerabilitySeverity::Low, "Low"},
                {halvo::dependencies_update::VulnerabilitySeverity::Medium, "Medium"},
                {halvo::dependencies_update::VulnerabilitySeverity::High, "High"},
                {halvo::dependencies_update::VulnerabilitySeverity::Critical, "Critical"})
HALVO_DEPS_ENUM(halvo::dependencies_update::UpdateOperation, 4, {halvo::dependencies_update::UpdateOperation::Update, "Update"},
                {halvo::dependencies_update::UpdateOperation::Delete, "Delete"}, {halvo::dependencies_update::UpdateOperation::Install, "Install"},
                {halvo::dependencies_update::UpdateOperation::Audit, "Audit"})
#undef HALVO_DEPS_ENUM

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, Vulnerability,
                            HALVO_FIELDS(id, title, description, severity, cve, url));

// `package_manager` goes through the codec above, so within this record it is a string for Rust
// and a nested object for Node. Vulnerability is mapped first because `security_issues` holds a
// list of them.
HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, DependencyInfo,
                            HALVO_FIELDS(name, current_version, latest_version, package_manager, category, description,
                                         homepage, repository, license, security_issues, update_type, is_outdated,
                                         is_vulnerable, last_updated));

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, UpdateSummary,
                            HALVO_FIELDS(total_packages, updated_packages, failed_packages, security_fixes,
                                         breaking_changes, update_time));

// Stands after DependencyInfo and UpdateSummary, both of which it contains.
HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, UpdateResult,
                            HALVO_FIELDS(success, updated_packages, failed_packages, errors, warnings, summary));

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, SecurityAuditResult,
                            HALVO_FIELDS(vulnerabilities, total_vulnerabilities, critical_count, high_count,
                                         medium_count, low_count, audit_time));

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, PackageManagerInfo,
                            HALVO_FIELDS(manager, is_available, version, config_file, lock_file));

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, DependenciesConfig,
                            HALVO_FIELDS(auto_update, security_audit, dry_run_default, backup_before_update,
                                         exclude_patterns, include_patterns, max_concurrent_updates));

// `operation` travels as its name, for example "Install", and `package_manager` in the same two
// forms as in DependencyInfo.
HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, UpdateRequest,
                            HALVO_FIELDS(packages, package_manager, operation, dry_run, force));
