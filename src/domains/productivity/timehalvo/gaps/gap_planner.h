#pragma once
// The gap planner: turns days with hours to fill into dated work sessions that
// lower the open monthly shortfalls, and reports how they shrank day by day.
// The shortfalls come from a source handed in (the dashboard's computation in
// the commands, a fixed answer in tests); everything else is in memory.
//
//   auto plan = gaps::distribute_gap_hours(GapPlanner{}, request, source);
//   for (const auto& e : plan->entries) store(e);
//
// Errors: the source's text unchanged; "Keine Shortfalls gefunden" when its
// answer holds no list under "shortfalls"; "Ungültiges Datum {date}: {reason}"
// for a day whose date does not read as "%Y-%m-%d".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/timehalvo/gaps/gap_records.h"
#include "domains/productivity/timehalvo/gaps/gap_rules.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::gaps {

// Answers {"shortfalls": [ShortfallEntry...], ...} or an error text.
using ShortfallSource = std::function<Result<json::Value>()>;

// A source for one call: asks `source` at its first use and gives that same
// answer (or error) at every later one, so a call that computes from the
// shortfalls several times reads the tables once. Not for sharing between
// threads.
ShortfallSource read_once(ShortfallSource source);

// One planned session; start and end without a time zone, a whole number of minutes apart.
struct GapEntry {
  std::string workspace;
  std::string aspect;
  std::optional<std::string> notes;
  time::NaiveDateTime start;
  time::NaiveDateTime end;
};

// Whole minutes from start to end (negative when the end lies before), saturated.
long long entry_minutes(const GapEntry& e);
// Those minutes divided by 60.
double entry_hours(const GapEntry& e);

struct GapPlan {
  std::vector<GapEntry> entries;
  std::vector<json::Value> shortfall_progression;
  std::vector<json::Value> entries_by_date;
  EfficiencyMetrics efficiency_metrics;
  std::uint64_t total_entries = 0;
  double total_input_hours = 0;
};

// The pairs with more than 0.01 h of "shortfall_until_today" in the source's answer.
Result<OpenShortfalls> collect_open_shortfalls(const ShortfallSource& source);
// The same reading of an answer at hand; nullopt when it has no list under "shortfalls".
std::optional<OpenShortfalls> open_shortfalls_of(const json::Value& answer);

Result<GapPlan> distribute_gap_hours(const GapPlanner& planner, const FillGapsRequest& request,
                                     const ShortfallSource& source);
// The same, and once the open shortfalls are used up the day's remaining hours
// go round the five surplus targets.
Result<GapPlan> distribute_gap_hours_with_surplus(const GapPlanner& planner, const FillGapsRequest& request,
                                                  const ShortfallSource& source);

struct DayPlan {
  std::vector<GapEntry> entries;
  std::uint64_t switches = 0;
};
// One day of the plain planner; lowers `open`.
DayPlan plan_gap_day(const GapPlanner& planner, const DayWindow& window, OpenShortfalls& open);
// One day of the surplus variant: the plain day while open shortfalls remain, then the rotation.
DayPlan plan_gap_day_with_surplus(const GapPlanner& planner, const DayWindow& window, OpenShortfalls& open);

// [{"workspace","aspect","hours"}...] in the table's order.
json::Value open_shortfalls_json(const OpenShortfalls& open);
// The entries grouped by start date, ascending: {"date","total_hours","entries_count","entries"}.
std::vector<json::Value> gap_entries_to_rows(const std::vector<GapEntry>& entries);

// "%H:%M" of a planned time.
std::string hm(const time::NaiveDateTime& t);

}  // namespace halvo::gaps
