#pragma once
// The task views of the dashboard's board: get_top_tasks_by_aspect,
// get_grouped_aspect_tasks and get_matched_chunk_tasks. The tasks live in the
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
