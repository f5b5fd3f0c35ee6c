#pragma once
// The four read operations of the client: each signs in if its token is not
// valid (a failed login sends no data request), sends one GET with the bearer
// token and reads the answer as its record. Error texts: yazio_client.h.
#include <optional>
#include <string_view>

#include "domains/health/yazio/api/yazio_client.h"
#include "domains/health/yazio/types/consumed_records.h"
#include "domains/health/yazio/types/goals_records.h"
#include "domains/health/yazio/types/product_records.h"
#include "domains/health/yazio/types/summary_records.h"
#include "support/time/types.h"

namespace halvo::yazio {

// The day asked for is the instant's UTC date; no instant: the clock's now.
Result<UserDailySummary> fetch_daily_summary(YazioClient& client, std::optional<time::Instant> at = std::nullopt);
Result<UserGoals> fetch_goals(YazioClient& client, std::optional<time::Instant> at = std::nullopt);
Result<UserConsumedItemsResponse> fetch_user_consumed_items(YazioClient& client,
                                                            std::optional<time::Instant> at = std::nullopt);
// No product for an answer with no content or the body null.
Result<std::optional<Product>> fetch_product(YazioClient& client, std::string_view product_id);

}  // namespace halvo::yazio
