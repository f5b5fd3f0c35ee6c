#include "domains/productivity/timehalvo/dashboard/rows_and_config.h"

#include <optional>

#include "config/planning_config.h"
#include "platform/shell/spread.h"

namespace halvo::dashboard {

RowsAndConfig read_rows_and_config(const Outside& outside, std::string_view path_and_query, const PageRules& rules,
                                   const db::PoolCell& cell) {
  std::optional<Result<std::vector<time_tracking::Activity>>> rows;
  std::optional<Result<config::WorkspaceConfig>> config;
  // One read on this thread, the other on a blocking worker when one is free (else after
  // the first, here).
  shell::spread_over_workers(
      2,
      [&](std::size_t k) {
        if (k == 0)
          rows.emplace(fetch_activity_pages(table_client(outside), path_and_query, rules));
        else
          config.emplace(config::load_app_config(cell));
      },
      1);
  return {std::move(*rows), std::move(*config)};
}

}  // namespace halvo::dashboard
