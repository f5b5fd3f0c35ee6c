/*
 * Registers three synchronous board commands whose handlers are functions of typed arguments. Each
 * passes its lists to a view function and returns the result as JSON text, keeping nothing between
 * calls. The names in braces follow the order of the list parameters.
 */
#include "domains/productivity/timehalvo/kanban/register.h"

#include "domains/productivity/timehalvo/dashboard/subsystem.h"
#include "domains/productivity/timehalvo/kanban/group_by_aspect.h"
#include "domains/productivity/timehalvo/kanban/match_chunk_tasks.h"
#include "domains/productivity/timehalvo/kanban/top_tasks.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"

namespace halvo::kanban {

void register_kanban_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, dashboard::kTimeBudget);
  room.sync("get_top_tasks_by_aspect", shell::handle(outside, [](const Outside& o, std::vector<TopTaskInput> tasks) -> Result<std::string> {
    // The date is read on each call, so a process that runs past midnight counts from the new day.
    return json::to_text(top_tasks_by_aspect(tasks, time::today_local(o.time())));
  }, {"tasks"}));
  room.sync("get_grouped_aspect_tasks", shell::handle([](std::vector<GroupedTaskInput> tasks) -> Result<std::string> {
    return json::to_text(group_by_aspect(tasks));
  }, {"tasks"}));
  room.sync("get_matched_chunk_tasks", shell::handle([](std::vector<MatchChunk> chunks, std::vector<MatchTaskInput> tasks) -> Result<std::string> {
    return json::to_text(match_chunk_tasks(chunks, tasks));
  }, {"chunks", "tasks"}));
}

}  // namespace halvo::kanban
