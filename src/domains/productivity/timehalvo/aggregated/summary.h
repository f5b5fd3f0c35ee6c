#pragma once
// The aggregated summary of tracked time within an optional window: total
// minutes, the workspace and aspect with the most minutes, minutes per month
// and per aspect, and the sessions with their durations inside the window.
//
//   auto filter = json::from_value<aggregated::SessionFilter>(args["filter"]);
//   auto text = aggregated::get_aggregated_summary(*filter);   // JSON text, members in order
//
// Rows still running, or lacking a workspace, aspect or start, are left out.
// Errors: the pool's text; a bound's RFC 3339 reason; the database's text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::db {
class PoolCell;
struct Rows;
}

namespace halvo::aggregated {

struct SessionFilter {
  std::optional<std::string> start_date;  // RFC 3339
  std::optional<std::string> end_date;
};

struct ChartRow {
  std::string label;
  std::int64_t minutes = 0;
};

struct CategoryTotal {
  std::string workspace;
  std::string aspect;
  std::int64_t minutes = 0;
};

struct PeriodSession {
  std::string workspace;
  std::string aspect;
  std::string start_time;
  std::string end_time;
  std::int32_t duration_seconds = 0;
  std::optional<std::string> notes;
};

struct AggregatedSummary {
  std::int64_t total_minutes = 0;
  std::optional<CategoryTotal> top_category;
  std::vector<ChartRow> monthly_chart;
  std::vector<ChartRow> category_chart;
  std::vector<PeriodSession> period_sessions;
};

// One row as read from the table; absent members make the row count nothing.
struct TrackedRow {
  std::optional<std::string> workspace;
  std::optional<std::string> aspect;
  std::optional<time::Instant> start;
  std::optional<time::Instant> end;
  std::optional<std::string> notes;
};

// The bounds as instants; errors: the parser's reason (startDate first).
struct Window {
  std::optional<time::Instant> lower;
  std::optional<time::Instant> upper;
};
Result<Window> read_window(const SessionFilter& filter);

// The counting over rows in the order fetched (newest start first).
AggregatedSummary summarise(const std::vector<TrackedRow>& rows, const Window& window);

std::string write_aggregated_summary(const AggregatedSummary& s);

// summarise and write_aggregated_summary in one pass over fetched rows
// (columns in the query's order: workspace, aspect, start_time, end_time,
// duration_seconds, notes), each session written as it is counted; the same
// text. The command makes the same pass over the rows as the driver hands
// them over, without keeping a copy.
std::string summarise_rows(const db::Rows& rows, const Window& window);

Result<std::string> get_aggregated_summary(const SessionFilter& filter, const db::PoolCell& cell);

}  // namespace halvo::aggregated

HALVO_JSON_EXTERN_CAMEL_RECORD_OF(halvo::aggregated, SessionFilter, HALVO_FIELDS(start_date, end_date));

HALVO_JSON_EXTERN_RECORD_OF(halvo::aggregated, ChartRow, HALVO_FIELDS(label, minutes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::aggregated, CategoryTotal, HALVO_FIELDS(workspace, aspect, minutes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::aggregated, PeriodSession,
                            HALVO_FIELDS(workspace, aspect, start_time, end_time, duration_seconds, notes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::aggregated, AggregatedSummary,
                            HALVO_FIELDS(total_minutes, top_category, monthly_chart, category_chart, period_sessions));
