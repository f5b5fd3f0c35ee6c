#pragma once
// The capacity settings of the planning configuration, stored as five rows of
// timehalvo_settings (category, key, value as JSON):
//
//   capacity / daily_capacity_weekday   default 5.0   any JSON number
//   capacity / daily_capacity_weekend   default 8.0   any JSON number
//   chunks   / minimum_chunk_hours      default 0.5   any JSON number
//   chunks   / chunk_size               default 1.0   any JSON number
//   chunks   / max_chunk_per_task       default 3     a JSON whole number 0..4294967295
//
// A missing row, a soft-deleted one or a value that does not count gives the
// default. Values are written with floats in float form (5.0, not 5), so a
// saved record reads back unchanged (a non-finite float, which no record read
// from JSON holds, is stored as null and reads back as the default). Nothing
// here prints or logs.
#include <string_view>

#include "config/planning_records.h"
#include "shared/db/batch.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::db {
class PoolCell;
class Transaction;
}

namespace halvo::config {

// 5.0, 8.0, 0.5, 1.0, 3: what the table gives for settings it does not hold.
Settings default_settings();

// Errors: "DB Pool error: " + the pool's text, "Query error: " + the
// database's text (never a record of defaults in place of stored settings).
Result<Settings> load_settings(const db::PoolCell& cell);

// The statement that reads the stored settings, and the settings its rows give.
std::string_view settings_load_sql();
Settings settings_from_rows(const db::Rows& rows);

// The five upserts of save_settings added to `batch`, and their results (the
// five from `first` on) checked in that order, with save_settings' error text.
void add_settings_upserts(db::Batch& batch, const Settings& s);
Status check_settings_upserts(const db::BatchResults& results, std::size_t first);

// The five upserts, in field order, on the caller's transaction. A row that was
// soft-deleted is live again afterwards. Error: "Save settings error: " + the
// database's text.
Status save_settings(db::Transaction& tx, const Settings& s);

}  // namespace halvo::config
