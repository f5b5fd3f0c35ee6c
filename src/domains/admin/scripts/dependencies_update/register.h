#pragma once
#include "platform/shell/dispatcher.h"

namespace halvo::dependencies_update {

// get_package_managers, check_package_manager, get_dependencies_config,
// get_dependencies, get_outdated_packages, update_dependencies,
// install_package, delete_package, audit_dependencies.
void register_dependency_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::dependencies_update
