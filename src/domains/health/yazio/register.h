#pragma once
// Binds the Yazio nutrition commands.

namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::yazio {

// Binds the Yazio commands.
void register_yazio_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::yazio
