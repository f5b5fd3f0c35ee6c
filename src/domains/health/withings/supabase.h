#pragma once
// The database work of the Withings commands, on the room's pool:
// one statement per call (per measurement for the upload, all of them sent
// together in one round trip), outside any transaction, values always bound. Error texts layer their context before
// the database client's text ("Failed to fetch measurements: error returned
// from database: ...").
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domains/health/withings/measurement.h"
#include "shared/db/pool.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::withings {

// The pool of `cell`, or "Failed to get database pool: " + the pool's own text.
Result<std::shared_ptr<db::Pool>> get_withings_pool(const db::PoolCell& cell);

// Rows of withings_measurements_view, newest measurement_date first, bounded
// by the given dates (both inclusive) and limit.
Result<std::vector<WithingsMeasurement>> fetch_withings_measurements(db::Pool& pool, std::optional<time::Date> start,
                                                                     std::optional<time::Date> end,
                                                                     std::optional<std::int64_t> limit);
// The number of rows of the view, counted by the database.
Result<std::int64_t> count_withings_measurements(db::Pool& pool);
Result<std::optional<time::Date>> fetch_last_measurement_date(db::Pool& pool);

enum class UpsertOutcome { Inserted, Updated };

struct WithingsSyncSummary {
  std::uint64_t inserted = 0;
  std::uint64_t updated = 0;
  std::vector<std::string> errors;
  std::uint64_t total = 0;
  std::optional<time::Date> last_written;
};

// One row per measurement_date: a new date inserts, a known one replaces
// every written column of its row and sets updated_at.
Result<UpsertOutcome> upsert_withings_measurement(db::Pool& pool, const WithingsMeasurement& m);
// Each in list order, all in one round trip; a failed one is named in errors
// and the rest are still written (on another connection, where the one they
// went out on broke).
WithingsSyncSummary upsert_withings_measurements(db::Pool& pool, const std::vector<WithingsMeasurement>& list);

// Averages, extremes and the count over the rows dated on or after the
// database's today less `days`; a NULL aggregate leaves its key out.
Result<std::map<std::string, double>> fetch_withings_statistics(db::Pool& pool, std::int64_t days);

}  // namespace halvo::withings
