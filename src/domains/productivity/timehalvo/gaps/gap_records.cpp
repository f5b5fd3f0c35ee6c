/*
 * Turns the gap records into JSON objects, one function per struct, with fixed member names.
 * Nested records are written by their own functions: a capacity report calls the analysis writer,
 * which calls the suggestion writer for each row of a surplus. Hours and scores pass through
 * number(), so a value JSON cannot hold does not get into the output.
 */
#include "domains/productivity/timehalvo/gaps/gap_records.h"

#include <cmath>

namespace halvo::gaps {

// JSON has no NaN or infinity; these become null, so a reader must accept null in place of a
// number.
json::Value number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

json::Value write_day_hours_input(const DayHoursInput& d) {
  json::Value o = json::Value::object();
  o["date"] = d.date;
  o["hours"] = number(d.hours);
  return o;
}

json::Value write_workspace_suggestion(const WorkspaceSuggestion& s) {
  json::Value o = json::Value::object();
  o["workspace"] = s.workspace;
  o["aspect"] = s.aspect;
  o["suggested_hours"] = number(s.suggested_hours);
  o["current_shortfall"] = number(s.current_shortfall);
  return o;
}

json::Value write_capacity_analysis(const CapacityAnalysis& a) {
  // The shape depends on the case: a bare text "Balanced", or an object with one member named
  // after the case, such as {"Deficit": {"missing_hours": 3.5}}.
  if (std::holds_alternative<Balanced>(a)) return "Balanced";
  json::Value o = json::Value::object();
  if (const auto* d = std::get_if<Deficit>(&a)) {
    json::Value inner = json::Value::object();
    inner["missing_hours"] = number(d->missing_hours);
    o["Deficit"] = std::move(inner);
    return o;
  }
  // Relies on Surplus being the one case left; a further alternative in the variant would make
  // std::get throw here.
  const auto& s = std::get<Surplus>(a);
  json::Value inner = json::Value::object();
  inner["extra_hours"] = number(s.extra_hours);
  json::Value list = json::Value::array();
  for (const auto& row : s.suggestions) list.push_back(write_workspace_suggestion(row));
  inner["suggestions"] = std::move(list);
  o["Surplus"] = std::move(inner);
  return o;
}

json::Value write_shortfall_breakdown(const ShortfallBreakdown& b) {
  json::Value o = json::Value::object();
  o["workspace"] = b.workspace;
  o["aspect"] = b.aspect;
  o["shortfall_hours"] = number(b.shortfall_hours);
  o["priority_score"] = number(b.priority_score);
  return o;
}

json::Value write_capacity_report(const CapacityReport& r) {
  json::Value o = json::Value::object();
  o["total_shortfalls"] = number(r.total_shortfalls);
  o["total_input_hours"] = number(r.total_input_hours);
  o["analysis"] = write_capacity_analysis(r.analysis);
  json::Value rows = json::Value::array();
  for (const auto& b : r.shortfall_breakdown) rows.push_back(write_shortfall_breakdown(b));
  o["shortfall_breakdown"] = std::move(rows);
  return o;
}

json::Value write_efficiency_metrics(const EfficiencyMetrics& m) {
  json::Value o = json::Value::object();
  o["total_shortfall_reduction"] = number(m.total_shortfall_reduction);
  // Created before the loop, so an empty distribution is written as {} and not as null.
  json::Value dist = json::Value::object();
  for (const auto& [workspace, hours] : m.workspace_distribution) dist[workspace] = number(hours);
  o["workspace_distribution"] = std::move(dist);
  o["avg_session_length"] = number(m.avg_session_length);
  o["context_switches"] = m.context_switches;
  return o;
}

}  // namespace halvo::gaps

// These stand outside the namespace, hence the fully qualified names.
HALVO_JSON_RECORD_INSTANCE(halvo::gaps::DayHoursInput);
HALVO_JSON_RECORD_INSTANCE(halvo::gaps::FillGapsRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::gaps::SurplusSuggestion);
HALVO_JSON_RECORD_INSTANCE(halvo::gaps::EnhancedGapsRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::gaps::DetailedEntry);
HALVO_JSON_RECORD_INSTANCE(halvo::gaps::DetailedGapsRequest);
