#pragma once
// One row of daily totals per date in the table yazio_nutrition: the sync of
// one day from the service and the rows served back. Every value is bound as a
// parameter; each statement borrows one pool connection.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domains/health/yazio/api/yazio_settings.h"
#include "shared/db/pool.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::yazio {

// The pool's source; its error text gets the prefix "DB Pool error: ".
using PoolSource = std::function<Result<std::shared_ptr<db::Pool>>()>;
// The pool of the room's cell (PoolCell::get), asked when a statement needs it.
PoolSource pool_of(const db::PoolCell& cell);

struct YazioSyncRequest {
  std::optional<std::string> date;
  std::optional<bool> force_sync;
};

struct NutritionTotals {
  double total_calories = 0;
  double protein = 0;
  double fat = 0;
  double carbs = 0;
};

// Whether the day ("%Y-%m-%d") has a row. Errors: "DB Pool error: ",
// "Failed to parse date '<day>': <reason>", "Query error: ".
Result<bool> find_stored_nutrition_day(const std::string& day, const PoolSource& pool);
// Inserts or updates the day's totals, bound as exact decimal text. Errors as
// above, "Invalid total: ..." (a total that is not finite or too large for the
// column; nothing is written) and "Insert/update error: ".
Status upsert_nutrition_day(const std::string& day, const NutritionTotals& totals,
                            const PoolSource& pool);

// The command bodies (answers as JSON text).
Result<std::string> sync_nutrition_day(const YazioSyncRequest& request, const YazioOptions& options,
                                       const PoolSource& pool);
Result<std::string> get_yazio_stored_data(const std::optional<std::string>& date,
                                          const PoolSource& pool);

}  // namespace halvo::yazio

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, YazioSyncRequest, HALVO_FIELDS(date, force_sync));
