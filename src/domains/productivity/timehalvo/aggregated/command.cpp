#include "domains/productivity/timehalvo/aggregated/register.h"

#include "domains/productivity/timehalvo/aggregated/summary.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"

namespace halvo::aggregated {

void register_aggregated_commands(shell::Dispatcher& d, const db::PoolCell& cell) {
  const db::PoolCell* c = &cell;
  d.bind("get_aggregated_summary", [c](shell::Call& call) -> Result<std::string> {
    auto filter = call.arg<SessionFilter>("filter");
    if (!filter) return fail(std::move(filter.error()));
    return get_aggregated_summary(*filter, *c);
  });
}

}  // namespace halvo::aggregated
