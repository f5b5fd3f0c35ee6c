// The dependency commands. Each answers the CommandResponse envelope; only an
// argument that cannot be read fails the call itself. Those that start
// package managers run on the blocking lane.
#include "domains/admin/dependencies_update/register.h"

#include "domains/admin/dependencies_update/models/records.h"
#include "domains/admin/dependencies_update/services/audit.h"
#include "domains/admin/dependencies_update/services/listings.h"
#include "domains/admin/dependencies_update/services/package_changes.h"
#include "domains/admin/dependencies_update/services/package_managers.h"
#include "domains/admin/dependencies_update/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::dependencies_update {

namespace {

// Both readers answer the same list type, so the commands below need not tell the managers apart.
// `m.node` is handed on only once is_rust() is false, since it carries no meaning for Rust.
Result<std::vector<DependencyInfo>> listing(const Outside& outside, const PackageManager& m) {
  return m.is_rust() ? read_cargo_dependencies(outside) : read_package_json_dependencies(outside, m.node);
}

// detect_package_managers gives a plain value and not a Result, so there is no error to carry and
// the ok form of the envelope is used.
Result<std::string> get_package_managers(const Outside& outside) {
  return shell::answer_envelope_ok(detect_package_managers(outside));
}

Result<std::string> check_package_manager(const Outside& outside, PackageManager manager) {
  return shell::answer_envelope_ok(check_manager_available(outside, manager));
}

// The answer is built afresh from the defaults on each call; no stored settings are read.
Result<std::string> get_dependencies_config() { return shell::answer_envelope_ok(default_dependencies_config()); }

// A failed listing is passed on as a Result, so its error travels inside the envelope and the call
// itself still succeeds.
Result<std::string> get_dependencies(const Outside& outside, PackageManager manager) {
  return shell::answer_envelope(listing(outside, manager));
}

// Narrows the same listing that get_dependencies answers. For Rust the answer is an empty list in
// an ok envelope, given before anything is read, so a missing Cargo file cannot make this command
// report an error.
Result<std::string> get_outdated_packages(const Outside& outside, PackageManager manager) {
  if (manager.is_rust()) return shell::answer_envelope_ok(std::vector<DependencyInfo>{});
  auto list = listing(outside, manager);
  // A failed listing has to leave here, because the filter below dereferences the Result.
  if (!list) return shell::answer_envelope(list);
  // Filters in place and keeps the order of the rest. It trusts the `is_outdated` flag and
  // compares no versions; when no entry is flagged, the answer is an empty list.
  std::erase_if(*list, [](const DependencyInfo& d) { return !d.is_outdated; });
  return shell::answer_envelope(list);
}

// The App parameter is unnamed because the body has no use for it, yet it must stay as long as
// "app" stands in the registration.
Result<std::string> update_dependencies_command(const Outside& outside, UpdateRequest request, shell::App&) {
  return shell::answer_envelope(update_dependencies(outside, request));
}

// An absent version reaches install_package as an empty optional, not as an empty string.
Result<std::string> install_package_command(const Outside& outside, std::string name,
                                            std::optional<std::string> version, PackageManager manager,
                                            PackageCategory category) {
  return shell::answer_envelope(install_package(outside, name, version, manager, category));
}

Result<std::string> delete_package_command(const Outside& outside, std::string name, PackageManager manager,
                                           PackageCategory category) {
  return shell::answer_envelope(delete_package(outside, name, manager, category));
}

Result<std::string> audit_dependencies(const Outside& outside, PackageManager manager) {
  return shell::answer_envelope(run_dependency_audit(outside, manager));
}

}  // namespace

// The names in braces stand in the order of the handler's parameters after `outside`, so a
// parameter that is added, removed or moved needs the same change in its list.
void register_dependency_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kDependencyUpdates);
  using shell::Lane;
  room.async("get_package_managers", shell::handle(outside, &get_package_managers), Lane::blocking);
  room.async("check_package_manager", shell::handle(outside, &check_package_manager, {"manager"}), Lane::blocking);
  // The one command without a lane argument: it only fills a struct in memory and takes no
  // `outside`, so it has nothing to block on.
  room.async("get_dependencies_config", shell::handle(&get_dependencies_config));
  room.async("get_dependencies", shell::handle(outside, &get_dependencies, {"manager"}), Lane::blocking);
  room.async("get_outdated_packages", shell::handle(outside, &get_outdated_packages, {"manager"}), Lane::blocking);
  room.async("update_dependencies", shell::handle(outside, &update_dependencies_command, {"request", "app"}), Lane::blocking);
  room.async("install_package", shell::handle(outside, &install_package_command, {"name", "version", "manager", "category"}), Lane::blocking);
  room.async("delete_package", shell::handle(outside, &delete_package_command, {"name", "manager", "category"}), Lane::blocking);
  room.async("audit_dependencies", shell::handle(outside, &audit_dependencies, {"manager"}), Lane::blocking);
}

}  // namespace halvo::dependencies_update
