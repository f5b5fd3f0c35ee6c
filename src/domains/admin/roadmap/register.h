#pragma once
// The roadmap commands over the hosted tables roadmap_modules and
// roadmap_items: one REST request per call, with the connection settings read
// anew, through the room's HTTP client; failures answer German texts.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::roadmap {

void register_roadmap_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::roadmap
