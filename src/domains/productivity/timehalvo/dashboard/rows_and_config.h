#pragma once
// The tracked rows of a dashboard figure and the planning configuration it is
// reckoned against. The two reads need nothing from each other, so they are
// under way at the same time (the rows from the REST interface, the
// configuration from the database): a call waits for the slower one, not for
// both in turn. Each keeps its own outcome and its own error text; a caller
// looks at the rows first, so the rows' error comes first when both fail.
#include <string_view>
#include <vector>

#include "config/planning_records.h"
#include "domains/productivity/timehalvo/dashboard/activity_pages.h"
#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::dashboard {

struct RowsAndConfig {
  Result<std::vector<time_tracking::Activity>> rows;  // fetch_activity_pages
  Result<config::WorkspaceConfig> config;             // config::load_app_config
};

RowsAndConfig read_rows_and_config(const Outside& outside, std::string_view path_and_query, const PageRules& rules,
                                   const db::PoolCell& cell);

}  // namespace halvo::dashboard
