#pragma once
#include "platform/outside/outside.h"
// The modularity analysis commands.
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::modularity {

void register_modularity_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::modularity
