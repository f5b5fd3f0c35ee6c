#pragma once
// The task views of the dashboard's board: the top tasks of an aspect, the tasks
// grouped by aspect and the tasks matched to chunks. The tasks live in the
// front end; these commands only compute views of the list they are sent.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::kanban {

// Deadlines count against today's date in the local zone of the room's clock.
void register_kanban_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::kanban
