#pragma once
// The modularity analysis commands.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::modularity {

void register_modularity_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::modularity
