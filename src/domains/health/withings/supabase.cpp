/*
 * Lists, counts, summarises and writes Withings body measurements in Postgres through a connection
 * pool. Listing and counting use withings_measurements_view, while the upserts, the latest date
 * and the statistics go to the table withings_measurements itself. The listing appends its clauses
 * to a fixed SELECT and turns each row into a record with read_row. The single and the batch
 * upsert share one statement, with upsert_params binding the values and upsert_outcome reading the
 * answer. Failures return as errors with a context prefix, except in the batch upsert, which
 * gathers them in its summary and carries on.
 */
#include "domains/health/withings/supabase.h"

#include <fmt/format.h>

#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::withings {
namespace {

// Ends at the view name because fetch_withings_measurements appends WHERE, ORDER BY and LIMIT
// directly to it. raw_data is not selected, so listed records carry none. body_water_percent,
// fat_free_mass_percent and bmi are only read: the upsert does not write them.
constexpr std::string_view kListSql =
    "SELECT id, measurement_date, measurement_timestamp,"
    " weight_kg::float8 AS weight_kg, body_fat_percent::float8 AS body_fat_percent,"
    " fat_free_mass_kg::float8 AS fat_free_mass_kg, fat_mass_kg::float8 AS fat_mass_kg,"
    " muscle_mass_kg::float8 AS muscle_mass_kg, body_water_kg::float8 AS body_water_kg,"
    " body_water_percent::float8 AS body_water_percent, bone_mass_kg::float8 AS bone_mass_kg,"
    " visceral_fat::float8 AS visceral_fat, basal_metabolic_rate,"
    " fat_free_mass_percent::float8 AS fat_free_mass_percent, bmi::float8 AS bmi,"
    " device_id, withings_user_id, created_at, updated_at"
    " FROM withings_measurements_view";

// The insert-or-replace of one date. (xmax = 0) holds for a row this
// statement inserted and not for one it updated.
constexpr std::string_view kUpsertSql =
    "INSERT INTO withings_measurements ("
    " measurement_date, measurement_timestamp,"
    " weight_kg, body_fat_percent, fat_free_mass_kg, fat_mass_kg,"
    " muscle_mass_kg, body_water_kg, bone_mass_kg, visceral_fat,"
    " basal_metabolic_rate, device_id, withings_user_id, raw_data"
    ") VALUES ($1::date, $2::timestamptz, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)"
    " ON CONFLICT (measurement_date) DO UPDATE SET"
    " measurement_timestamp = EXCLUDED.measurement_timestamp,"
    " weight_kg = EXCLUDED.weight_kg,"
    " body_fat_percent = EXCLUDED.body_fat_percent,"
    " fat_free_mass_kg = EXCLUDED.fat_free_mass_kg,"
    " fat_mass_kg = EXCLUDED.fat_mass_kg,"
    " muscle_mass_kg = EXCLUDED.muscle_mass_kg,"
    " body_water_kg = EXCLUDED.body_water_kg,"
    " bone_mass_kg = EXCLUDED.bone_mass_kg,"
    " visceral_fat = EXCLUDED.visceral_fat,"
    " basal_metabolic_rate = EXCLUDED.basal_metabolic_rate,"
    " device_id = EXCLUDED.device_id,"
    " withings_user_id = EXCLUDED.withings_user_id,"
    " raw_data = EXCLUDED.raw_data,"
    " updated_at = NOW()"
    " RETURNING id, (xmax = 0) AS inserted";

// $1 is a number of days, and the bound is inclusive: when the UTC date is 10 May and $1 is 7,
// rows dated 3 May or later count, which is eight calendar dates up to today. Taking the date in
// UTC keeps the window independent of the session's time zone. AVG, MIN and MAX skip NULL values
// and are NULL when nothing is left, while COUNT(*) counts rows and gives 0.
constexpr std::string_view kStatisticsSql =
    "SELECT AVG(weight_kg)::double precision as avg_weight,"
    " MIN(weight_kg)::double precision as min_weight,"
    " MAX(weight_kg)::double precision as max_weight,"
    " AVG(body_fat_percent)::double precision as avg_body_fat,"
    " AVG(muscle_mass_kg)::double precision as avg_muscle_mass,"
    " AVG(visceral_fat)::double precision as avg_visceral_fat,"
    " AVG(basal_metabolic_rate)::double precision as avg_bmr,"
    " COUNT(*) as total_measurements"
    " FROM withings_measurements"
    " WHERE measurement_date >= (now() AT TIME ZONE 'UTC')::date - INTERVAL '1 day' * $1";

// These must match the column aliases of kStatisticsSql: a key without its column would drop out
// of the result with no error. total_measurements is absent because it is read as an integer.
constexpr std::array<std::string_view, 7> kStatisticKeys{"avg_weight",      "min_weight",       "max_weight",
                                                         "avg_body_fat",    "avg_muscle_mass",  "avg_visceral_fat",
                                                         "avg_bmr"};

// None becomes a default-built Param, which stands for NULL; its column type is filled in later by
// upsert_params.
db::Param optional_param(const std::optional<double>& v) { return v ? db::Param(*v) : db::Param(); }

// An optional column: NULL, a missing column or an unreadable value is none.
template <class T, class Read>
std::optional<T> optional_column(const db::Row& row, std::string_view column, Read read) {
  // read points to a member of db::Row such as opt_f64. Its answer has two layers: the outer one
  // tells whether the read worked, the inner one whether the column held a value, hence the double
  // dereference below.
  auto v = (row.*read)(column);
  if (!v) return std::nullopt;
  return *v ? std::optional<T>(static_cast<T>(**v)) : std::nullopt;
}

// Reads the column as 64 bits first so that the range can be checked before narrowing: 2147483648
// gives none instead of wrapping to a negative number.
std::optional<std::int32_t> optional_i32(const db::Row& row, std::string_view column) {
  auto v = optional_column<std::int64_t>(row, column, &db::Row::opt_i64);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

// Only the date and the timestamp are required: if either is missing or does not parse, the whole
// row fails. The other columns go through optional_column and fall back to none, so a bad weight
// does not cost the record.
Result<WithingsMeasurement> read_row(const db::Row& row) {
  HALVO_ASSIGN_OR_RETURN(auto date_text, row.text("measurement_date"));
  auto date = time::parse_date_strict(date_text);
  if (!date) return fail(date.error().context("error occurred while decoding column \"measurement_date\": "));
  HALVO_ASSIGN_OR_RETURN(auto stamp_text, row.text("measurement_timestamp"));
  auto stamp = time::parse_db_timestamptz(stamp_text);
  if (!stamp) return fail(stamp.error().context("error occurred while decoding column \"measurement_timestamp\": "));
  auto f64 = [&](std::string_view c) { return optional_column<double>(row, c, &db::Row::opt_f64); };
  auto text = [&](std::string_view c) { return optional_column<std::string>(row, c, &db::Row::opt_text); };
  WithingsMeasurement m;
  m.id = optional_column<std::int64_t>(row, "id", &db::Row::opt_i64);
  m.measurement_date = *date;
  // Only the instant of the parsed timestamp goes into the record.
  m.measurement_timestamp = stamp->instant;
  m.weight_kg = f64("weight_kg");
  m.body_fat_percent = f64("body_fat_percent");
  m.fat_free_mass_kg = f64("fat_free_mass_kg");
  m.fat_mass_kg = f64("fat_mass_kg");
  m.muscle_mass_kg = f64("muscle_mass_kg");
  m.body_water_kg = f64("body_water_kg");
  m.body_water_percent = f64("body_water_percent");
  m.bone_mass_kg = f64("bone_mass_kg");
  m.visceral_fat = f64("visceral_fat");
  m.basal_metabolic_rate = optional_i32(row, "basal_metabolic_rate");
  m.fat_free_mass_percent = f64("fat_free_mass_percent");
  m.bmi = f64("bmi");
  m.device_id = text("device_id");
  m.withings_user_id = text("withings_user_id");
  m.raw_data = optional_column<json::Value>(row, "raw_data", &db::Row::opt_json);
  return m;
}

}  // namespace

Result<std::shared_ptr<db::Pool>> get_withings_pool(const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("Failed to get database pool: "));
  return pool;
}

Result<std::vector<WithingsMeasurement>> fetch_withings_measurements(db::Pool& pool, std::optional<time::Date> start,
                                                                     std::optional<time::Date> end,
                                                                     std::optional<std::int64_t> limit) {
  // Each value is pushed before its clause is written, so params.size() is that value's
  // placeholder number whichever bounds are given. With only an end date and a limit the text
  // becomes WHERE measurement_date <= $1::date, then the ORDER BY, then LIMIT $2.
  std::string sql(kListSql);
  db::Params params;
  if (start) {
    params.emplace_back(time::format_date(*start));
    sql += fmt::format(" WHERE measurement_date >= ${}::date", params.size());
  }
  if (end) {
    params.emplace_back(time::format_date(*end));
    // The start clause has already written WHERE if there was a start date, so this one must then
    // join with AND.
    sql += fmt::format(" {} measurement_date <= ${}::date", start ? "AND" : "WHERE", params.size());
  }
  sql += " ORDER BY measurement_date DESC";
  if (limit) {
    params.emplace_back(static_cast<long long>(*limit));
    sql += fmt::format(" LIMIT ${}", params.size());
  }
  auto rows = pool.query(sql, params);
  if (!rows) return fail(rows.error().context("Failed to fetch measurements: "));
  std::vector<WithingsMeasurement> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto m = read_row(row);
    // One unreadable row fails the whole listing, and the rows read before it are dropped.
    if (!m) return fail(m.error().context("Failed to fetch measurements: "));
    out.push_back(std::move(*m));
  }
  return out;
}

Result<std::int64_t> count_withings_measurements(db::Pool& pool) {
  // COUNT(*) yields one row even for an empty view, so an empty view gives 0 and not a missing-row
  // error.
  auto row = pool.query_one("SELECT COUNT(*) AS total FROM withings_measurements_view");
  if (!row) return fail(row.error().context("Failed to fetch measurements: "));
  auto n = row->i64("total");
  if (!n) return fail(n.error().context("Failed to fetch measurements: "));
  return *n;
}

Result<std::optional<time::Date>> fetch_last_measurement_date(db::Pool& pool) {
  // MAX over an empty table still returns one row, holding NULL, so a table without measurements
  // is recognised by the empty value further down.
  auto row = pool.query_opt("SELECT MAX(measurement_date) as latest_date FROM withings_measurements");
  if (!row) return fail(row.error().context("Failed to get latest measurement date: "));
  if (!*row) return std::optional<time::Date>{};
  auto text = (*row)->opt_text("latest_date");
  // From here on an unreadable column or date counts as no date at all; only a failed query is
  // reported as an error.
  if (!text || !*text) return std::optional<time::Date>{};
  auto date = time::parse_date_strict(**text);
  if (!date) return std::optional<time::Date>{};
  return std::optional<time::Date>(*date);
}

namespace {

// The order here is the contract with kUpsertSql: the entry at index i is bound to placeholder i +
// 1, so the date at index 0 is $1 and raw_data at index 13 is $14. A new column needs the same
// position in both places, and the type numbers below have to move with it.
db::Params upsert_params(const WithingsMeasurement& m) {
  db::Params params{
      time::format_date(m.measurement_date),
      time::to_rfc3339_z(m.measurement_timestamp, time::Fraction::Auto),
      optional_param(m.weight_kg),
      optional_param(m.body_fat_percent),
      optional_param(m.fat_free_mass_kg),
      optional_param(m.fat_mass_kg),
      optional_param(m.muscle_mass_kg),
      optional_param(m.body_water_kg),
      optional_param(m.bone_mass_kg),
      optional_param(m.visceral_fat),
      m.basal_metabolic_rate ? db::Param(static_cast<int>(*m.basal_metabolic_rate)) : db::Param(),
      db::Param(m.device_id),
      db::Param(m.withings_user_id),
      m.raw_data ? db::Param::json(*m.raw_data) : db::Param(),
  };
  // Untyped NULLs still need their column types.
  for (std::size_t i = 2; i < 10; ++i) params[i].type_oid = 701;  // float8
  // Indexes count from zero: 10 is $11, the basal metabolic rate, which follows the eight float
  // columns at 2 to 9.
  params[10].type_oid = 23;                                       // int4
  params[11].type_oid = params[12].type_oid = 25;                 // text
  params[13].type_oid = 3802;                                     // jsonb
  return params;
}

// The upsert's answer as query_one would read it.
Result<UpsertOutcome> upsert_outcome(const Result<db::Rows>& rows) {
  if (!rows) return fail(rows.error().context("Failed to upsert measurement: "));
  // The statement returns one row for an insert and for an update alike, so an empty answer is an
  // error. The check also has to come before the access to row 0.
  if (rows->empty()) return fail(std::string("Failed to upsert measurement: ") + db::kNoRowsText);
  auto inserted = (*rows)[0].boolean("inserted");
  if (!inserted) return fail(inserted.error().context("Failed to upsert measurement: "));
  return *inserted ? UpsertOutcome::Inserted : UpsertOutcome::Updated;
}

}  // namespace

Result<UpsertOutcome> upsert_withings_measurement(db::Pool& pool, const WithingsMeasurement& m) {
  return upsert_outcome(pool.query(kUpsertSql, upsert_params(m)));
}

WithingsSyncSummary upsert_withings_measurements(db::Pool& pool, const std::vector<WithingsMeasurement>& list) {
  WithingsSyncSummary summary;
  summary.total = list.size();
  // All upserts in one round trip, each its own statement as before: one that fails fails alone.
  // An upsert of the same values stores the same row again, so where the connection breaks the
  // ones after the upsert under way go out once more on another connection, as they would have
  // one by one.
  db::Batch batch;
  // Statements are added in list order, so when a date occurs twice the later measurement
  // overwrites the earlier. For a date new to the table the first then counts as inserted and the
  // second as updated.
  for (const auto& m : list) batch.add(kUpsertSql, upsert_params(m));
  batch.repeatable();
  auto results = pool.run(batch);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& m = list[i];
    // The answer at index i belongs to the measurement at index i, as each added exactly one
    // statement. If the batch as a whole failed, its error is repeated for each measurement, so
    // inserted, updated and the number of errors still add up to total.
    auto outcome = results ? upsert_outcome((*results)[i]) : upsert_outcome(fail(results.error()));
    if (!outcome) {
      summary.errors.push_back("Failed to upsert measurement for " + time::format_date(m.measurement_date) + ": " +
                               outcome.error().text());
      continue;
    }
    (*outcome == UpsertOutcome::Inserted ? summary.inserted : summary.updated)++;
    // This is the date of the last successful write in list order, not the latest date: a list of
    // 3 May followed by 1 May leaves 1 May.
    summary.last_written = m.measurement_date;
  }
  return summary;
}

Result<std::map<std::string, double>> fetch_withings_statistics(db::Pool& pool, std::int64_t days) {
  auto row = pool.query_one(kStatisticsSql, {static_cast<long long>(days)});
  if (!row) return fail(row.error().context("Failed to get statistics: "));
  std::map<std::string, double> stats;
  for (auto key : kStatisticKeys)
    if (auto v = optional_column<double>(*row, key, &db::Row::opt_f64)) stats.emplace(key, *v);
  // The count is widened to double to share the map with the averages. With no rows in the window
  // it is the one key present, with the value 0.
  if (auto n = optional_column<std::int64_t>(*row, "total_measurements", &db::Row::opt_i64))
    stats.emplace("total_measurements", static_cast<double>(*n));
  return stats;
}

}  // namespace halvo::withings
