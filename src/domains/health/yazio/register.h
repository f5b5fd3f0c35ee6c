#pragma once
// Binds the Yazio nutrition commands.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::yazio {

// Binds the Yazio commands.
void register_yazio_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::yazio
