/*
 * Registers three synchronous board commands. Each handler reads its arguments from the call,
 * computes a view of the list it was sent and returns that as JSON text. Nothing is kept between
 * calls, and an argument that cannot be read ends the handler with its error before a view is
 * computed.
 */
#include "domains/productivity/timehalvo/kanban/register.h"

#include "domains/productivity/timehalvo/dashboard/subsystem.h"
#include "domains/productivity/timehalvo/kanban/group_by_aspect.h"
#include "domains/productivity/timehalvo/kanban/match_chunk_tasks.h"
#include "domains/productivity/timehalvo/kanban/top_tasks.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::kanban {

void register_kanban_commands(shell::Dispatcher& d, const time::Clock& clock) {
  shell::Room room(d, dashboard::kTimeBudget);
  using namespace shell::params;
  // The handler keeps a copy of this pointer, so the clock must outlive the registered command.
  const time::Clock* k = &clock;
  room.sync("get_top_tasks_by_aspect", {arg("tasks")}, [k](shell::Call& call) -> Result<std::string> {
    auto tasks = call.arg<std::vector<TopTaskInput>>("tasks");
    HALVO_TRY(std::move(tasks));
    return json::to_text(top_tasks_by_aspect(*tasks, time::today_local(*k)));
  });
  room.sync("get_grouped_aspect_tasks", {arg("tasks")}, [](shell::Call& call) -> Result<std::string> {
    auto tasks = call.arg<std::vector<GroupedTaskInput>>("tasks");
    HALVO_TRY(std::move(tasks));
    return json::to_text(group_by_aspect(*tasks));
  });
  room.sync("get_matched_chunk_tasks", {arg("chunks"), arg("tasks")}, [](shell::Call& call) -> Result<std::string> {
    auto chunks = call.arg<std::vector<MatchChunk>>("chunks");
    HALVO_TRY(std::move(chunks));
    // Read after the chunks, so when both arguments are bad the caller gets the error about the
    // chunks.
    auto tasks = call.arg<std::vector<MatchTaskInput>>("tasks");
    HALVO_TRY(std::move(tasks));
    return json::to_text(match_chunk_tasks(*chunks, *tasks));
  });
}

}  // namespace halvo::kanban
