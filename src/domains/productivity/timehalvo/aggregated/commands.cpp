/*
 * Binds the command get_aggregated_summary to a handler that takes its filter as a typed parameter
 * and runs the summary over the pool of the given outside.
 */
#include "domains/productivity/timehalvo/aggregated/register.h"

#include "domains/productivity/timehalvo/aggregated/summary.h"
#include "domains/productivity/timehalvo/gaps/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"
#include "support/result.h"

namespace halvo::aggregated {

void register_aggregated_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, gaps::kTrackingGaps);
  // The handler keeps this address, so the pool must outlive it.
  const db::PoolCell* c = &outside.pool();
  room.async("get_aggregated_summary", shell::handle([c](SessionFilter filter) -> Result<std::string> {
    return get_aggregated_summary(filter, *c);
  }, {"filter"}));
}

}  // namespace halvo::aggregated
