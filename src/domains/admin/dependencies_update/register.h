#pragma once
// Binds the dependency-update commands: the package managers, the
// dependencies and their outdated versions, updates, installs, removals
// and audits.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::dependencies_update {

void register_dependency_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::dependencies_update
