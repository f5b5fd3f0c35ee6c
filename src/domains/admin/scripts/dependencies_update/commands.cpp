// The dependency commands. Each answers the CommandResponse envelope; only an
// argument that cannot be read fails the call itself. Those that start
// package managers run on the blocking lane.
#include "domains/admin/scripts/dependencies_update/register.h"

#include "domains/admin/scripts/dependencies_update/models/records.h"
#include "domains/admin/scripts/dependencies_update/services/audit.h"
#include "domains/admin/scripts/dependencies_update/services/listings.h"
#include "domains/admin/scripts/dependencies_update/services/package_changes.h"
#include "domains/admin/scripts/dependencies_update/services/package_managers.h"
#include "domains/admin/scripts/dependencies_update/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::dependencies_update {

namespace {

using shell::Call;

// Picks the reader by ecosystem: the Rust manager reads the Cargo listing, and the others read
// package.json, with m.node telling the reader which Node manager is meant. Both listing commands
// go through here, so they see the same entries.
Result<std::vector<DependencyInfo>> listing(const PackageManager& m) {
  return m.is_rust() ? read_cargo_dependencies() : read_package_json_dependencies(m.node);
}

Result<std::string> get_package_managers(Call&) { return shell::answer_envelope_ok(detect_package_managers()); }

// The pattern of the handlers with arguments: read one, let HALVO_TRY end the call if it could not
// be read, then wrap the service's answer in the envelope. The dereference of manager is valid
// only after HALVO_TRY.
Result<std::string> check_package_manager(Call& call) {
  auto manager = call.arg<PackageManager>("manager");
  HALVO_TRY(manager);
  return shell::answer_envelope_ok(check_manager_available(*manager));
}

Result<std::string> get_dependencies_config(Call&) { return shell::answer_envelope_ok(default_dependencies_config()); }

Result<std::string> get_dependencies(Call& call) {
  auto manager = call.arg<PackageManager>("manager");
  HALVO_TRY(manager);
  // A listing that fails still answers the call; the failure travels inside the envelope.
  return shell::answer_envelope(listing(*manager));
}

// Derives its answer from the full listing by dropping what is not flagged is_outdated, so it
// finds only what the package.json reader has flagged.
Result<std::string> get_outdated_packages(Call& call) {
  auto manager = call.arg<PackageManager>("manager");
  HALVO_TRY(manager);
  // Rust is answered with an empty list before anything is read. A Cargo listing that would fail
  // in get_dependencies therefore causes no failure here.
  if (manager->is_rust()) return shell::answer_envelope_ok(std::vector<DependencyInfo>{});
  auto list = listing(*manager);
  // Must come before the filter, which dereferences the list; a failed listing holds no vector to
  // filter.
  if (!list) return shell::answer_envelope(list);
  // Keeps the remaining entries in their listed order. If none is outdated, the answer is a
  // successful empty list.
  std::erase_if(*list, [](const DependencyInfo& d) { return !d.is_outdated; });
  return shell::answer_envelope(list);
}

// Carries the suffix _command, as the install and delete handlers do, to keep its name apart from
// the service function it calls. The registered name has no suffix.
Result<std::string> update_dependencies_command(Call& call) {
  auto request = call.arg<UpdateRequest>("request");
  HALVO_TRY(request);
  return shell::answer_envelope(update_dependencies(*request));
}

Result<std::string> install_package_command(Call& call) {
  auto name = call.arg<std::string>("name");
  HALVO_TRY(name);
  // The one optional argument among these commands. HALVO_TRY checks only that it could be read,
  // and the value is then handed on for install_package to deal with when no version was given.
  auto version = call.opt<std::string>("version");
  HALVO_TRY(version);
  auto manager = call.arg<PackageManager>("manager");
  HALVO_TRY(manager);
  auto category = call.arg<PackageCategory>("category");
  HALVO_TRY(category);
  return shell::answer_envelope(install_package(*name, *version, *manager, *category));
}

// Takes the category as well as the name and manager, like the install command, but no version.
Result<std::string> delete_package_command(Call& call) {
  auto name = call.arg<std::string>("name");
  HALVO_TRY(name);
  auto manager = call.arg<PackageManager>("manager");
  HALVO_TRY(manager);
  auto category = call.arg<PackageCategory>("category");
  HALVO_TRY(category);
  return shell::answer_envelope(delete_package(*name, *manager, *category));
}

Result<std::string> audit_dependencies(Call& call) {
  auto manager = call.arg<PackageManager>("manager");
  HALVO_TRY(manager);
  return shell::answer_envelope(run_dependency_audit(*manager));
}

}  // namespace

// Binds the names the frontend calls to the handlers above. The argument names are written twice,
// in the parameter list here and in the handler's call.arg or call.opt, so a rename has to change
// both places.
void register_dependency_commands(shell::Dispatcher& d) {
  // All the commands are registered through this one room, under the kDependencyUpdates subsystem.
  shell::Room room(d, kDependencyUpdates);
  using namespace shell::params;
  using shell::Lane;
  room.async("get_package_managers", {}, get_package_managers, Lane::blocking);
  room.async("check_package_manager", {arg("manager")}, check_package_manager, Lane::blocking);
  // The only registration that names no lane: its handler just returns the default configuration
  // and neither reads arguments nor calls a package manager.
  room.async("get_dependencies_config", {}, get_dependencies_config);
  room.async("get_dependencies", {arg("manager")}, get_dependencies, Lane::blocking);
  room.async("get_outdated_packages", {arg("manager")}, get_outdated_packages, Lane::blocking);
  // Declares an app handle beside the request, while the handler reads the request alone.
  room.async("update_dependencies", {arg("request"), app_handle("app")}, update_dependencies_command, Lane::blocking);
  // version is declared with opt to match the call.opt in the handler; the other three are
  // required.
  room.async("install_package", {arg("name"), opt("version"), arg("manager"), arg("category")}, install_package_command, Lane::blocking);
  room.async("delete_package", {arg("name"), arg("manager"), arg("category")}, delete_package_command, Lane::blocking);
  room.async("audit_dependencies", {arg("manager")}, audit_dependencies, Lane::blocking);
}

}  // namespace halvo::dependencies_update
