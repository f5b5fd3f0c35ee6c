#pragma once
// The records the gap tools exchange with the front end: three requests with
// their rows (read by the JSON record layer, as objects with snake_case keys
// or as arrays in field order), and the answer records of the capacity report
// and the plan metrics (written as JSON values; non-finite numbers as null).
//
//   auto request = json::from_value<gaps::FillGapsRequest>(args["request"]);
//   answer["capacity_analysis"] = gaps::write_capacity_report(report);
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/json/json.h"

namespace halvo::gaps {

struct DayHoursInput {
  std::string date;  // "%Y-%m-%d"
  double hours = 0;
};

struct FillGapsRequest {
  std::string start_date;
  std::vector<DayHoursInput> daily_hours;
};

struct SurplusSuggestion {
  std::string date;
  std::string workspace;
  std::string aspect;
  std::string start_time;  // "%H:%M"
  std::string end_time;
  double duration_hours = 0;
  std::string notes;
  std::string suggestion_type;
};

struct EnhancedGapsRequest {
  std::string start_date;
  std::vector<DayHoursInput> daily_hours;
  std::vector<SurplusSuggestion> surplus_suggestions;
  double total_input_hours = 0;
  double total_shortfall = 0;
  double surplus_hours = 0;
};

struct DetailedEntry {
  std::string workspace;
  std::string aspect;
  std::string date;
  std::string start_time;
  std::string end_time;
  double duration_hours = 0;
  std::optional<std::string> notes;
};

struct DetailedGapsRequest {
  std::string start_date;
  std::vector<DetailedEntry> detailed_entries;
  double total_hours = 0;
};

struct WorkspaceSuggestion {
  std::string workspace;
  std::string aspect;
  double suggested_hours = 0;
  double current_shortfall = 0;
};

struct ShortfallBreakdown {
  std::string workspace;
  std::string aspect;
  double shortfall_hours = 0;
  double priority_score = 0;
};

// Whether the requested hours fall short of, match or exceed the open shortfalls.
struct Balanced {};
struct Deficit {
  double missing_hours = 0;
};
struct Surplus {
  double extra_hours = 0;
  std::vector<WorkspaceSuggestion> suggestions;
};
using CapacityAnalysis = std::variant<Balanced, Deficit, Surplus>;

struct CapacityReport {
  double total_shortfalls = 0;
  double total_input_hours = 0;
  CapacityAnalysis analysis;
  std::vector<ShortfallBreakdown> shortfall_breakdown;
};

struct EfficiencyMetrics {
  double total_shortfall_reduction = 0;
  std::map<std::string, double> workspace_distribution;
  double avg_session_length = 0;
  std::uint64_t context_switches = 0;
};

// A number as a JSON value: null when it is not finite.
json::Value number(double v);

json::Value write_day_hours_input(const DayHoursInput& d);
// "Balanced", {"Deficit":{"missing_hours":h}} or {"Surplus":{"extra_hours":h,"suggestions":[...]}}.
json::Value write_capacity_analysis(const CapacityAnalysis& a);
json::Value write_workspace_suggestion(const WorkspaceSuggestion& s);
json::Value write_shortfall_breakdown(const ShortfallBreakdown& b);
json::Value write_capacity_report(const CapacityReport& r);
json::Value write_efficiency_metrics(const EfficiencyMetrics& m);

}  // namespace halvo::gaps

HALVO_JSON_EXTERN_RECORD_OF(halvo::gaps, DayHoursInput, HALVO_FIELDS(date, hours));

HALVO_JSON_EXTERN_RECORD_OF(halvo::gaps, FillGapsRequest, HALVO_FIELDS(start_date, daily_hours));

HALVO_JSON_EXTERN_RECORD_OF(halvo::gaps, SurplusSuggestion,
                            HALVO_FIELDS(date, workspace, aspect, start_time, end_time, duration_hours, notes,
                                         suggestion_type));

HALVO_JSON_EXTERN_RECORD_OF(halvo::gaps, EnhancedGapsRequest,
                            HALVO_FIELDS(start_date, daily_hours, surplus_suggestions, total_input_hours,
                                         total_shortfall, surplus_hours));

HALVO_JSON_EXTERN_RECORD_OF(halvo::gaps, DetailedEntry,
                            HALVO_FIELDS(workspace, aspect, date, start_time, end_time, duration_hours, notes));

HALVO_JSON_EXTERN_RECORD_OF(halvo::gaps, DetailedGapsRequest, HALVO_FIELDS(start_date, detailed_entries, total_hours));
