#pragma once
// Binds the Withings commands.
namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::withings {

void register_withings_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::withings
