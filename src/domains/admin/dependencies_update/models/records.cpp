/*
 * Turns a package manager choice into JSON and back by hand, because its form is either a bare
 * string or an object with one key, and holds the small helpers that work on the records.
 * read_package_manager and package_manager_value are inverses, and the codec in the header is
 * built on the two. The last lines instantiate the JSON code of the records the header declares
 * extern.
 */
#include "domains/admin/dependencies_update/models/records.h"

#include <chrono>

#include "support/json/errors.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::dependencies_update {

namespace {

// The inner object of the "NodeJs" form, used for reading only.
struct NodeJsBody {
  NodeJsManager manager = NodeJsManager::Npm;
};

}  // namespace
}  // namespace halvo::dependencies_update

// The namespace is closed for this specialization, which has to stand before read_package_manager
// asks for a NodeJsBody.
template <>
struct halvo::json::Record<halvo::dependencies_update::NodeJsBody> {
  using C = halvo::dependencies_update::NodeJsBody;
  static constexpr std::string_view name = "NodeJs";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(manager));
};

namespace halvo::dependencies_update {

std::string_view program_of(NodeJsManager m) {
  switch (m) {
    case NodeJsManager::Pnpm: return "pnpm";
    case NodeJsManager::Npm: return "npm";
    case NodeJsManager::Yarn: return "yarn";
  }
  // Reached only by a value outside the enumeration.
  return "npm";
}

// Accepts "Rust", {"Rust":null} and {"NodeJs":{"manager":"Yarn"}}. The bare string "NodeJs" is
// refused with its own message, since that choice needs a body; any other name is reported as an
// unknown variant.
Result<PackageManager> read_package_manager(const json::Value& v) {
  static constexpr std::string_view names[] = {"NodeJs", "Rust"};
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "Rust") return PackageManager::rust();
    if (s == "NodeJs") return fail("invalid type: unit variant, expected struct variant");
    return fail(json::unknown_variant(s, names, 2));
  }
  if (!v.is_object()) return fail(json::invalid_type_text(v, "string or map"));
  // Exactly one key must be present: `first` is dereferenced below, which an empty object would
  // not allow, and with two keys the choice would be ambiguous.
  if (v.size() != 1) return fail("invalid value: map, expected map with a single key");
  const auto first = v.begin();
  const std::string& key = first.key();
  const json::Value& inner = first.value();
  if (key == "Rust") {
    if (!inner.is_null()) return fail(json::invalid_type_text(inner, "unit"));
    return PackageManager::rust();
  }
  if (key != "NodeJs") return fail(json::unknown_variant(key, names, 2));
  if (!inner.is_object()) return fail(json::invalid_type_text(inner, "struct variant PackageManager::NodeJs"));
  // A body that does not read, such as one with an unknown manager name, returns its error from
  // here.
  HALVO_ASSIGN_OR_RETURN(auto body, json::from_value<NodeJsBody>(inner));
  return PackageManager::nodejs(body.manager);
}

// Rust is written as the bare string, never as {"Rust":null}, though both can be read. The nested
// braces make an object of one pair whose value is again an object of one pair.
json::Value package_manager_value(const PackageManager& m) {
  if (m.is_rust()) return "Rust";
  return {{"NodeJs", {{"manager", std::string(json::Codec<NodeJsManager>::name_of(m.node))}}}};
}

// Only the pattern lists are filled here; the flags and the limit come from the member
// initializers.
DependenciesConfig default_dependencies_config() {
  DependenciesConfig c;
  c.exclude_patterns = {"node_modules", "target", ".git"};
  c.include_patterns = {"package.json", "Cargo.toml"};
  return c;
}

// Two High findings and one Low give high_count 2, low_count 1 and a total of 3.
SecurityAuditResult audit_result_of(std::vector<Vulnerability> findings) {
  SecurityAuditResult r;
  for (const auto& f : findings) {
    switch (f.severity) {
      case VulnerabilitySeverity::Critical: ++r.critical_count; break;
      case VulnerabilitySeverity::High: ++r.high_count; break;
      case VulnerabilitySeverity::Medium: ++r.medium_count; break;
      case VulnerabilitySeverity::Low: ++r.low_count; break;
    }
  }
  // The size must be taken before the findings are moved away on the next line.
  r.total_vulnerabilities = findings.size();
  r.vulnerabilities = std::move(findings);
  return r;
}

// Rounds down, so 1.9 s gives 1 and half a second before the epoch gives -1. Without the test, the
// cast would turn that -1 into a huge unsigned number.
std::uint64_t unix_now(const time::Clock& clock) {
  const auto s = std::chrono::floor<std::chrono::seconds>(clock.now()).time_since_epoch().count();
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace halvo::dependencies_update

HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::Vulnerability);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::DependencyInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::UpdateSummary);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::UpdateResult);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::SecurityAuditResult);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::PackageManagerInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::DependenciesConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::UpdateRequest);
