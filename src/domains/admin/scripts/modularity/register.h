#pragma once
// The modularity analysis commands.
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::modularity {

void register_modularity_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::modularity
