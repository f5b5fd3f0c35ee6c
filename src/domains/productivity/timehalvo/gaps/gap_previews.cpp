/*
 * Builds the JSON answers for three kinds of preview. Two of them run the capacity analysis first
 * and then the planner, both on the same source; the third only parses and groups the entries it
 * is given. Where entries are regrouped here, they are collected in a map by date, and day_objects
 * turns that map into the list of days. Two measures of time run side by side: the duration an
 * entry states and the span between its clock times, and each total uses one of them.
 */
#include "domains/productivity/timehalvo/gaps/gap_previews.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "domains/productivity/timehalvo/gaps/capacity.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::gaps {
namespace {

std::string hours1(double h) { return json::format_fixed(h, 1); }

// One entry's date and times, read in that order; the first failure names its field.
Result<std::pair<time::NaiveDateTime, time::NaiveDateTime>> read_entry_times(const std::string& date,
                                                                             const std::string& start,
                                                                             const std::string& end) {
  // The texts are parsed strictly in this order, so an entry with several bad fields reports the
  // date first. Both times are placed on that one date.
  auto d = time::parse_date(date, "%Y-%m-%d");
  if (!d) return fail(d.error().context("Invalid date " + text::quoted_start(date) + ": "));
  auto s = time::parse_time(start, "%H:%M");
  if (!s) return fail(s.error().context("Invalid start time " + text::quoted_start(start) + ": "));
  auto e = time::parse_time(end, "%H:%M");
  if (!e) return fail(e.error().context("Invalid end time " + text::quoted_start(end) + ": "));
  return std::pair{time::NaiveDateTime{*d, *s}, time::NaiveDateTime{*d, *e}};
}

using DayGroups = std::map<std::string, std::vector<json::Value>>;

// {"date","entries","total_hours"} per group, sorted by date; a day's total adds its entries'
// "duration_hours" members (anything else counts 0).
json::Value day_objects(DayGroups& groups) {
  std::vector<json::Value> days;
  for (auto& [date, entries] : groups) {
    double total = -0.0;
    for (const auto& e : entries) {
      // Summed before the list is moved into the day. The figure is the stated duration, not the
      // span between start_time and end_time.
      const auto h = e.find("duration_hours");
      if (h != e.end() && h->is_number()) total += h->get<double>();
    }
    json::Value day = json::Value::object();
    day["date"] = date;
    day["total_hours"] = number(total);
    day["entries"] = json::Value(std::move(entries));
    days.push_back(std::move(day));
  }
  // Stable, so days with equal keys keep their order.
  std::stable_sort(days.begin(), days.end(),
                   [](const json::Value& a, const json::Value& b) { return compare_json_by_date(a, b) < 0; });
  return json::Value(std::move(days));
}

json::Value entry_object(const std::string& workspace, const std::string& aspect, double hours,
                         const std::string& start, const std::string& end, const std::optional<std::string>& notes) {
  json::Value o = json::Value::object();
  o["workspace"] = workspace;
  o["aspect"] = aspect;
  o["duration_hours"] = number(hours);
  o["start_time"] = start;
  o["end_time"] = end;
  // Absent notes become null here, whereas gap_entries_to_rows writes an empty text for them.
  o["notes"] = notes ? json::Value(*notes) : json::Value(nullptr);
  return o;
}

// The sum of "shortfall_until_today" over the answer's list, negative values included.
double total_shortfall_of(const json::Value& answer) {
  double total = 0.0;
  if (!answer.is_object()) return total;
  const auto list = answer.find("shortfalls");
  if (list == answer.end() || !list->is_array()) return total;
  for (const auto& el : *list) {
    if (!el.is_object()) continue;
    const auto v = el.find("shortfall_until_today");
    if (v != el.end() && v->is_number()) total += v->get<double>();
  }
  return total;
}

}  // namespace

int compare_json_by_date(const json::Value& a, const json::Value& b) {
  auto key = [](const json::Value& v) -> std::string_view {
    if (!v.is_object()) return {};
    const auto d = v.find("date");
    // get_ref hands out the stored string itself, so the view stays valid as long as the compared
    // value; a copy would be gone on return.
    return d != v.end() && d->is_string() ? std::string_view(d->get_ref<const std::string&>()) : std::string_view();
  };
  const int c = key(a).compare(key(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Reads the source itself and passes it on to the capacity analysis and the planner. Wrapped in
// read_once, the source gives them all the same figures; otherwise the shortfalls could change
// between the steps.
Result<json::Value> preview_tracking_gaps(const FillGapsRequest& request, const ShortfallSource& source) {
  const GapPlanner planner;
  // Runs first, so its error is the one reported when later steps would fail as well.
  HALVO_ASSIGN_OR_RETURN(auto capacity, analyse_gap_capacity(planner, request, source));

  double input = -0.0;
  for (const auto& day : request.daily_hours) input += day.hours;
  auto shortfalls = source();
  if (!shortfalls) return fail(shortfalls.error().context("Failed to get shortfalls: "));
  const double shortfall = total_shortfall_of(*shortfalls);

  // Strictly greater: hours that exactly match the shortfall use the plain planner. With 10.0 h
  // against 7.5 h the surplus variant runs and surplus_hours is 2.5.
  const bool surplus = input > shortfall;
  HALVO_ASSIGN_OR_RETURN(auto plan, surplus ? distribute_gap_hours_with_surplus(planner, request, source)
                      : distribute_gap_hours(planner, request, source));

  json::Value o = json::Value::object();
  o["capacity_analysis"] = write_capacity_report(capacity);
  o["preview_entries"] = plan.total_entries;
  // The hours asked for, which can differ from what the sessions add up to when a day's window or
  // session limit cuts planning short.
  o["total_hours"] = number(plan.total_input_hours);
  o["shortfall_progression"] = json::Value(plan.shortfall_progression);
  o["entries_by_date"] = json::Value(plan.entries_by_date);
  o["efficiency_metrics"] = write_efficiency_metrics(plan.efficiency_metrics);
  o["has_surplus"] = surplus;
  const std::string counts = "🧠 " + std::to_string(plan.total_entries) + " Einträge über " +
                             std::to_string(plan.entries_by_date.size()) + " Tage. ";
  if (surplus) {
    o["surplus_hours"] = number(input - shortfall);
    o["message"] = counts + hours1(plan.total_input_hours) + "h total (inkl. " + hours1(input - shortfall) +
                   "h Surplus).";
  } else {
    o["message"] = counts + hours1(plan.efficiency_metrics.total_shortfall_reduction) + "h Shortfall-Reduktion.";
  }
  return o;
}

// Uses the plain planner whatever the surplus, because the surplus arrives as ready suggestions.
// Those are added to the days and the entry count, but efficiency_metrics and
// shortfall_progression describe the plan alone.
Result<json::Value> compute_tracking_gaps(const EnhancedGapsRequest& request, const ShortfallSource& source) {
  const FillGapsRequest fill{request.start_date, request.daily_hours};
  const GapPlanner planner;
  HALVO_ASSIGN_OR_RETURN(auto capacity, analyse_gap_capacity(planner, fill, source));
  HALVO_ASSIGN_OR_RETURN(auto plan, distribute_gap_hours(planner, fill, source));

  DayGroups groups;
  // A copy, so that suggestions can be appended for counting and summing while the plan stays as
  // it was.
  std::vector<GapEntry> entries = plan.entries;
  for (const auto& e : entries) {
    groups[time::format_date(e.start.date)].push_back(
        entry_object(e.workspace, e.aspect, entry_hours(e), hm(e.start), hm(e.end), e.notes));
  }
  for (const auto& s : request.surplus_suggestions) {
    // One unreadable suggestion fails the whole call, though the plan itself succeeded.
    HALVO_ASSIGN_OR_RETURN(auto times, read_entry_times(s.date, s.start_time, s.end_time));
    entries.push_back({s.workspace, s.aspect, s.notes, times.first, times.second});
    // Shows the times as they were sent, not rewritten from the parsed values. Only suggestions
    // carry the is_suggestion member added below.
    json::Value o = entry_object(s.workspace, s.aspect, s.duration_hours, s.start_time, s.end_time, s.notes);
    o["is_suggestion"] = true;
    // The key is formatted from the parsed date, so suggestions join the planned entries of the
    // same day.
    groups[time::format_date(times.first.date)].push_back(std::move(o));
  }

  double span = -0.0;
  // Clock spans, unlike the day totals. A suggestion from 09:00 to 10:30 stating 1.0 h adds 1.5
  // here and 1.0 to its day.
  for (const auto& e : entries) span += entry_hours(e);
  json::Value days = day_objects(groups);
  // Taken now, since `days` is moved into the answer before the message is built.
  const std::size_t day_count = days.size();

  json::Value info = json::Value::object();
  // These figures are passed through from the request and not checked against the plan.
  info["surplus_hours"] = number(request.surplus_hours);
  info["suggestions_count"] = static_cast<std::uint64_t>(request.surplus_suggestions.size());
  info["total_input_hours"] = number(request.total_input_hours);
  info["total_shortfall"] = number(request.total_shortfall);

  json::Value o = json::Value::object();
  o["capacity_analysis"] = write_capacity_report(capacity);
  o["efficiency_metrics"] = write_efficiency_metrics(plan.efficiency_metrics);
  o["entries_by_date"] = std::move(days);
  o["preview_entries"] = static_cast<std::uint64_t>(entries.size());
  o["shortfall_progression"] = json::Value(plan.shortfall_progression);
  o["surplus_info"] = std::move(info);
  o["total_hours"] = number(span);
  o["message"] = "🧠 " + std::to_string(entries.size()) + " Einträge über " + std::to_string(day_count) +
                 " Tage (inkl. " + std::to_string(request.surplus_suggestions.size()) + " Vorschläge für " +
                 hours1(request.surplus_hours) + "h Überschuss).";
  return o;
}

// Needs neither source nor planner. total_hours and the day totals add the stated durations, while
// the workspace distribution and the average length come from the parsed times.
Result<json::Value> build_detailed_gap_preview(const DetailedGapsRequest& request) {
  DayGroups groups;
  std::map<std::string, double> distribution;
  double total = 0.0;
  double lengths = 0.0;
  std::size_t count = 0;
  for (const auto& e : request.detailed_entries) {
    HALVO_ASSIGN_OR_RETURN(auto times, read_entry_times(e.date, e.start_time, e.end_time));
    const GapEntry parsed{e.workspace, e.aspect, e.notes, times.first, times.second};
    total += e.duration_hours;
    ++count;
    groups[time::format_date(parsed.start.date)].push_back(entry_object(
        e.workspace, e.aspect, e.duration_hours, hm(parsed.start), hm(parsed.end), e.notes));
    auto [it, fresh] = distribution.try_emplace(e.workspace, 0.0);
    it->second += entry_hours(parsed);
    lengths += entry_hours(parsed);
  }
  json::Value days = day_objects(groups);
  const std::size_t day_count = days.size();

  json::Value dist = json::Value::object();
  for (const auto& [workspace, hours] : distribution) dist[workspace] = number(hours);
  json::Value metrics = json::Value::object();
  // The guard keeps an empty request from dividing by zero; it reports 0.0.
  metrics["avg_session_length"] = number(count == 0 ? 0.0 : lengths / static_cast<double>(count));
  // Fixed at zero because nothing is planned here; the members are present so that the object has
  // the same keys as write_efficiency_metrics gives.
  metrics["context_switches"] = 0;
  metrics["total_shortfall_reduction"] = 0.0;
  metrics["workspace_distribution"] = std::move(dist);

  json::Value o = json::Value::object();
  o["efficiency_metrics"] = std::move(metrics);
  o["entries_by_date"] = std::move(days);
  o["preview_entries"] = static_cast<std::int64_t>(count);
  o["total_hours"] = number(total);
  o["message"] = "📊 " + std::to_string(count) + " detaillierte Einträge über " + std::to_string(day_count) +
                 " Tage. " + hours1(total) + "h Gesamtstunden.";
  return o;
}

}  // namespace halvo::gaps
