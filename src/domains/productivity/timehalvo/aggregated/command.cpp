/*
 * Registers the command get_aggregated_summary, whose handler reads the filter argument and passes
 * it with the pool cell to the summary code, answering with JSON text or an error.
 */
#include "domains/productivity/timehalvo/aggregated/register.h"

#include "domains/productivity/timehalvo/aggregated/summary.h"
#include "domains/productivity/timehalvo/gaps/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::aggregated {

void register_aggregated_commands(shell::Dispatcher& d, const db::PoolCell& cell) {
  shell::Room room(d, gaps::kTrackingGaps);
  using namespace shell::params;
  // The handler keeps this pointer, so the cell must outlive it.
  const db::PoolCell* c = &cell;
  room.async("get_aggregated_summary", {arg("filter")}, [c](shell::Call& call) -> Result<std::string> {
    auto filter = call.arg<SessionFilter>("filter");
    HALVO_TRY(std::move(filter));
    return get_aggregated_summary(*filter, *c);
  });
}

}  // namespace halvo::aggregated
