#include "config/settings_table.h"

#include "shared/db/pg_pool.h"

#include <array>
#include <cstdint>
#include <limits>

namespace halvo::config {
namespace {

constexpr const char* kLoadSql =
    "SELECT category, key, value FROM timehalvo_settings WHERE deleted_at IS NULL ORDER BY category, key";

// Saving a setting whose row was soft-deleted clears the mark, so the saved value is what the
// next load shows.
constexpr const char* kUpsertSql =
    "INSERT INTO timehalvo_settings (category, key, value)\n"
    "             VALUES ($1, $2, $3)\n"
    "             ON CONFLICT (category, key)\n"
    "             DO UPDATE SET value = EXCLUDED.value, updated_at = NOW(), deleted_at = NULL";

enum class Field { weekday, weekend, minimum_chunk, chunk_size, max_chunks };

struct Entry {
  std::string_view category;
  std::string_view key;
  Field field;
};

constexpr std::array<Entry, 5> kEntries{{
    {"capacity", "daily_capacity_weekday", Field::weekday},
    {"capacity", "daily_capacity_weekend", Field::weekend},
    {"chunks", "minimum_chunk_hours", Field::minimum_chunk},
    {"chunks", "chunk_size", Field::chunk_size},
    {"chunks", "max_chunk_per_task", Field::max_chunks},
}};

double* float_field(Settings& s, Field f) {
  switch (f) {
    case Field::weekday: return &s.daily_capacity_weekday;
    case Field::weekend: return &s.daily_capacity_weekend;
    case Field::minimum_chunk: return &s.minimum_chunk_hours;
    case Field::chunk_size: return &s.chunk_size;
    case Field::max_chunks: return nullptr;
  }
  return nullptr;
}

// Puts one stored row into `s` when (category, key) names a setting: the value when it counts,
// else that field's default. Other rows leave `s` as it is.
void apply_setting_row(Settings& s, std::string_view category, std::string_view key, const json::Value* value) {
  Settings defaults = default_settings();
  for (const Entry& e : kEntries) {
    if (e.category != category || e.key != key) continue;
    if (e.field == Field::max_chunks) {
      // Only the unsigned whole form counts; a number beyond 32 bits is not cut to its low bits.
      if (value && value->is_number_unsigned() &&
          value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        s.max_chunk_per_task = static_cast<std::uint32_t>(value->get<std::uint64_t>());
      else
        s.max_chunk_per_task = defaults.max_chunk_per_task;
    } else {
      double* target = float_field(s, e.field);
      *target = value && value->is_number() ? value->get<double>() : *float_field(defaults, e.field);
    }
    return;
  }
}

}  // namespace

Settings default_settings() { return Settings{5.0, 8.0, 0.5, 1.0, 3}; }

std::string_view settings_load_sql() { return kLoadSql; }

Result<Settings> load_settings(const db::PoolCell& cell) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool error: "));
  auto rows = (*pool)->query(kLoadSql);
  if (!rows) return fail(rows.error().context("Query error: "));
  return settings_from_rows(*rows);
}

Settings settings_from_rows(const db::Rows& rows) {
  Settings s = default_settings();
  for (const auto& row : rows) {
    auto category = row.text("category");
    auto key = row.text("key");
    if (!category || !key) continue;  // not a row of the data model: nothing it could set
    auto value = row.opt_json("value");
    const json::Value* v = value && *value ? &**value : nullptr;
    apply_setting_row(s, *category, *key, v);
  }
  return s;
}

namespace {

// The upserts' values, in field order.
std::array<db::Params, 5> upsert_params(const Settings& s) {
  const std::array<std::pair<const Entry*, json::Value>, 5> rows{{
      {&kEntries[0], json::Value(s.daily_capacity_weekday)},
      {&kEntries[1], json::Value(s.daily_capacity_weekend)},
      {&kEntries[2], json::Value(s.minimum_chunk_hours)},
      {&kEntries[3], json::Value(s.chunk_size)},
      {&kEntries[4], json::Value(s.max_chunk_per_task)},
  }};
  std::array<db::Params, 5> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    out[i] = {rows[i].first->category, rows[i].first->key, db::Param::json(rows[i].second)};
  return out;
}

}  // namespace

void add_settings_upserts(db::Batch& batch, const Settings& s) {
  for (auto& params : upsert_params(s)) batch.add(kUpsertSql, std::move(params));
}

Status check_settings_upserts(const db::BatchResults& results, std::size_t first) {
  for (std::size_t i = first; i < first + kEntries.size(); ++i)
    if (!results[i]) return fail(results[i].error().context("Save settings error: "));
  return {};
}

Status save_settings(db::Transaction& tx, const Settings& s) {
  for (const auto& params : upsert_params(s)) {
    auto r = tx.execute(kUpsertSql, params);
    if (!r) return fail(r.error().context("Save settings error: "));
  }
  return {};
}

}  // namespace halvo::config
