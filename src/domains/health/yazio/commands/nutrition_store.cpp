#include "domains/health/yazio/commands/nutrition_store.h"

#include <charconv>
#include <cmath>

#include "domains/health/yazio/api/yazio_reads.h"
#include "domains/health/yazio/commands/nutrition_decimal.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/commands/yazio_dates.h"
#include "shared/db/pg_pool.h"
#include "support/json/json.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"
#include "support/uuid.h"

namespace halvo::yazio {
namespace {

constexpr std::string_view kRowColumns =
    "SELECT id, date, total_calories, protein, fat, carbs, created_at, updated_at FROM yazio_nutrition";

struct YazioSyncResponse {
  bool success = false;
  std::string message;
  bool data_synced = false;
  std::string date;
  double total_calories = 0, protein = 0, fat = 0, carbs = 0;
};

}  // namespace
}  // namespace halvo::yazio

HALVO_JSON_RECORD_OF(halvo::yazio, YazioSyncResponse,
                     HALVO_FIELDS(success, message, data_synced, date, total_calories, protein, fat, carbs));

namespace halvo::yazio {
namespace {

Result<std::shared_ptr<db::Pool>> take_pool(const PoolSource& source) {
  auto pool = source();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  return pool;
}

// The day as the date parameter's text.
Result<std::string> day_parameter(const std::string& day) {
  auto d = time::parse_date(day);
  if (!d) return fail(d.error().context("Failed to parse date '" + day + "': "));
  return time::format_date(*d);
}

Result<double> numeric_value(const db::Row& row, std::string_view column) {
  HALVO_ASSIGN_OR_RETURN(auto text, row.text(column));
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size())
    return fail("error occurred while decoding column \"" + std::string(column) + "\": not a number");
  return v;
}

Result<std::string> instant_value(const db::Row& row, std::string_view column) {
  HALVO_ASSIGN_OR_RETURN(auto text, row.text(column));
  auto t = time::parse_db_timestamptz(text);
  if (!t) return fail(t.error().context("error occurred while decoding column \"" + std::string(column) + "\": "));
  return time::to_rfc3339_z(t->instant);
}

// One stored row as the front end reads it; keys in byte order.
Result<json::Value> nutrition_row_to_json(const db::Row& row) {
  json::Value out = json::Value::object();
  HALVO_ASSIGN_OR_RETURN(auto id, row.text("id"));
  auto canonical = uuid::canonical(id);
  out["id"] = canonical ? *canonical : id;
  HALVO_ASSIGN_OR_RETURN(auto date, row.text("date"));
  out["date"] = date;
  for (std::string_view column : {"total_calories", "protein", "fat", "carbs"}) {
    HALVO_ASSIGN_OR_RETURN(auto v, numeric_value(row, column));
    out[std::string(column)] = v;
  }
  for (std::string_view column : {"created_at", "updated_at"}) {
    HALVO_ASSIGN_OR_RETURN(auto v, instant_value(row, column));
    out[std::string(column)] = v;
  }
  return out;
}

YazioSyncResponse untouched(bool success, std::string message, std::string day) {
  return YazioSyncResponse{success, std::move(message), false, std::move(day)};
}

}  // namespace

PoolSource pool_of(const db::PoolCell& cell) {
  return [&cell] { return cell.get(); };
}

Result<bool> find_stored_nutrition_day(const std::string& day, const PoolSource& source) {
  HALVO_ASSIGN_OR_RETURN(auto pool, take_pool(source));
  HALVO_ASSIGN_OR_RETURN(auto date, day_parameter(day));
  auto row = pool->query_opt(std::string(kRowColumns) + " WHERE date = $1", {date});
  if (!row) return fail(row.error().context("Query error: "));
  return row->has_value();
}

Status upsert_nutrition_day(const std::string& day, const NutritionTotals& totals, const PoolSource& source) {
  HALVO_ASSIGN_OR_RETURN(auto pool, take_pool(source));
  HALVO_ASSIGN_OR_RETURN(auto date, day_parameter(day));
  db::Params params{date};
  const std::pair<std::string_view, double> values[] = {
      {"total_calories", totals.total_calories}, {"protein", totals.protein}, {"fat", totals.fat}, {"carbs", totals.carbs}};
  for (const auto& [name, value] : values) {
    auto decimal = nutrition_decimal(value);
    if (!decimal)
      return fail("Invalid total: " + std::string(name) + " " + json::display_f64(value) +
                  (std::isfinite(value) ? " is too large to store" : " is not a finite number"));
    params.emplace_back(*decimal);
  }
  auto done = pool->execute(
      "INSERT INTO yazio_nutrition (date, total_calories, protein, fat, carbs) VALUES ($1, $2, $3, $4, $5) "
      "ON CONFLICT (date) DO UPDATE SET total_calories = EXCLUDED.total_calories, protein = EXCLUDED.protein, "
      "fat = EXCLUDED.fat, carbs = EXCLUDED.carbs, updated_at = NOW()",
      params);
  if (!done) return fail(done.error().context("Insert/update error: "));
  return {};
}

Result<std::string> sync_nutrition_day(const YazioSyncRequest& request, const YazioOptions& options,
                                       const PoolSource& pool) {
  HALVO_ASSIGN_OR_RETURN(auto credentials, load_yazio_credentials());
  if (!credentials) return fail(std::string(kNoCredentials));
  HALVO_ASSIGN_OR_RETURN(auto at, parse_yazio_date(request.date, *options.clock));
  const std::string day = format_yazio_date(at);

  if (request.force_sync != true) {
    auto stored = find_stored_nutrition_day(day, pool);
    if (stored && *stored)
      return json::to_text(untouched(
          true, "Data for " + day + " already exists in database. Use force_sync=true to overwrite.", day));
  }

  auto client = build_yazio_client({clone_credential_pair(credentials->username, credentials->password)}, options);
  auto summary = fetch_daily_summary(client, at);
  if (!summary) return fail(summary.error().context("Failed to get daily summary: "));

  const auto& m = summary->meals;
  const Meal* meals[] = {&m.breakfast, &m.lunch, &m.dinner, &m.snack};
  NutritionTotals totals;
  bool any_eaten = false;
  for (const Meal* meal : meals) {
    any_eaten = any_eaten || meal->nutrients.energy > 0;
    totals.total_calories += meal->nutrients.energy;
    totals.protein += meal->nutrients.protein;
    totals.fat += meal->nutrients.fat;
    totals.carbs += meal->nutrients.carb;
  }
  if (!any_eaten || !(totals.total_calories > 0) || !(summary->goals.energy > 0))
    return json::to_text(untouched(false, "Data for " + day + " is incomplete. Not syncing to database.", day));

  if (auto stored = upsert_nutrition_day(day, totals, pool); !stored)
    return fail(stored.error().context("Failed to store data in Supabase: "));
  return json::to_text(YazioSyncResponse{true, "Successfully synced nutrition data for " + day, true, day,
                                         totals.total_calories, totals.protein, totals.fat, totals.carbs});
}

Result<std::string> get_yazio_stored_data(const std::optional<std::string>& date, const PoolSource& source) {
  HALVO_ASSIGN_OR_RETURN(auto pool, take_pool(source));
  Result<db::Rows> rows = fail(std::string());
  if (!date) {
    rows = pool->query(std::string(kRowColumns) + " ORDER BY date DESC LIMIT 30");
  } else {
    HALVO_ASSIGN_OR_RETURN(auto day, day_parameter(*date));
    rows = pool->query(std::string(kRowColumns) + " WHERE date = $1 ORDER BY date DESC", {day});
  }
  if (!rows) return fail(rows.error().context("Query error: "));
  json::Value data = json::Value::array();
  for (const auto& row : *rows) {
    auto object = nutrition_row_to_json(row);
    if (!object) return fail(object.error().context("Query error: "));
    data.push_back(std::move(*object));
  }
  json::Value answer = json::Value::object();
  answer["count"] = data.size();
  answer["data"] = std::move(data);
  return json::write(answer);
}

}  // namespace halvo::yazio

HALVO_JSON_RECORD_INSTANCE(halvo::yazio::YazioSyncRequest);
