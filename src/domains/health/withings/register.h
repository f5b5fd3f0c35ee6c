#pragma once
// Binds the Withings commands.
namespace halvo::db {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::withings {

void register_withings_commands(shell::Dispatcher& dispatcher, const db::Outside& outside);

}  // namespace halvo::withings
