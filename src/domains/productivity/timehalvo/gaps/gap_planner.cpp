/*
 * Turns requested hours per day into timed sessions. The shortfalls are read once into a table
 * that all days of a plan share and lower, so the order of the days matters: what an earlier day
 * books is gone for the later ones. Within a day a DayState moves a minute cursor through the
 * window, booking a session and a pause at a time until the hours, the window or the session limit
 * run out. The surplus variant adds a second phase that rotates through fixed targets. Metrics and
 * rows are then derived from the finished entries.
 */
#include "domains/productivity/timehalvo/gaps/gap_planner.h"

#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "support/json/numbers.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/time/calendar.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::gaps {
namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMaxSessionsPerDay = 12;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSurplusTargets{{
    {"Halvo", "Programming"},
    {"Pavix", "Personal development"},
    {"Trading", "Education"},
    {"Orvanto", "Product Development"},
    {"Pavix", "Exercise"},
}};

// Whole minutes of `hours`, toward zero, kept within a day so that no sum of them wraps.
int whole_minutes(double hours) {
  // Truncated, not rounded: 0.33 h is 19.8 minutes and becomes 19. The negated test below also
  // sends NaN to 0, which a cast to int could not handle.
  const double m = std::trunc(hours * 60.0);
  if (!(m > 0)) return 0;
  return m >= kMinutesPerDay ? kMinutesPerDay : static_cast<int>(m);
}

// `minute` must lie in 0 to 1439; book() takes a whole day off a later end before calling this.
time::NaiveDateTime at_minute(time::Date date, int minute) {
  return {date, time::TimeOfDay{.hour = minute / 60, .minute = minute % 60}};
}

// Minutes of pause after a session, n being the sessions booked before it. The first session at
// 2.0 h gives 7 + 3 + 5 = 15; the seventh at 1.0 h gives 7.
int pause_after(int n, double length) { return 7 + (n < 6 ? 3 : 0) + (length >= 1.5 ? 5 : 0); }

// The loop state of one day.
struct DayState {
  DayTally tally;
  int t = 0;
  int n = 0;
  bool over = false;  // the next start would reach the next day's 00:00
  DayPlan plan;

  // Both phases share this test and the same state, so a day stopped by its window or session
  // count in the first phase gets nothing from the second. A rest of 0.1 h or less is not planned.
  bool may_continue(const DayWindow& w) const {
    return !over && tally.remaining > 0.1 && t < w.end_minute && n < kMaxSessionsPerDay;
  }

  // Appends a session of `length` at t and moves t past it and its pause.
  void book(const DayWindow& w, const Pair& target, double length, std::string notes) {
    // The first session of a day is no switch, since previous_workspace starts empty; a change of
    // aspect within one workspace is none either.
    if (!tally.previous_workspace.empty() && tally.previous_workspace != target.first) ++plan.switches;
    // A session may run past midnight: t = 1400 with 1.0 h ends at 1460, which is 00:20 of the
    // next day. whole_minutes() stops at one day, so a single date step is enough.
    const int end = t + whole_minutes(length);
    const time::NaiveDateTime end_at = end < kMinutesPerDay ? at_minute(w.date, end)
                                                            : at_minute(time::add_days(w.date, 1), end - kMinutesPerDay);
    plan.entries.push_back({target.first, target.second, std::move(notes), at_minute(w.date, t), end_at});
    tally.previous_workspace = target.first;
    const int next = end + pause_after(n, length);
    // t stays on the last start, as a cursor of 1440 or more is no time of this day; the flag ends
    // the day instead.
    if (next >= kMinutesPerDay) over = true;
    else t = next;
    // Takes off the unrounded length, so the booked minutes can add up to slightly less than the
    // hours used.
    tally.remaining -= length;
    ++n;
  }
};

void plan_shortfall_phase(const GapPlanner& planner, const DayWindow& w, OpenShortfalls& open, DayState& day,
                          bool stop_when_used_up) {
  // Without stop_when_used_up the loop goes on after the shortfalls reach zero and fills the day
  // with whatever pick_gap_target returns.
  while (day.may_continue(w) && (!stop_when_used_up || open.sum() > 0.01)) {
    const Pair target = pick_gap_target(planner, open, day.tally, w);
    // The length is chosen before the shortfall is lowered, so it sees what is still open for the
    // target. The session number passed is one-based.
    const double length = choose_session_length(target, day.tally.remaining, day.n + 1, open);
    // A target without an open shortfall is booked all the same. The floor of 0 keeps an overlong
    // session from offsetting the shortfalls of other pairs in the sum.
    if (double* v = open.find(target)) *v = std::max(*v - length, 0.0);
    day.tally.by_workspace[target.first] += length;
    day.tally.by_pair[target] += length;
    day.book(w, target, length, format_backfill_note(target, length));
  }
}

void plan_surplus_phase(const DayWindow& w, DayState& day) {
  // k starts anew each day, so each day's rotation begins at the first target.
  for (std::size_t k = 0; day.may_continue(w); ++k) {
    const auto& [ws, aspect] = kSurplusTargets[k % kSurplusTargets.size()];
    const Pair target{std::string(ws), std::string(aspect)};
    // Half of what remains, within 0.5 to 2.0 h: 3.0 h left gives 1.5, then 0.75, then 0.5 in
    // place of 0.375.
    const double length = std::clamp(day.tally.remaining * 0.5, 0.5, 2.0);
    day.book(w, target, length, "Surplus: " + json::format_fixed(length, 1) + "h " + target.second);
  }
}

DayPlan plan_day(const GapPlanner& planner, const DayWindow& w, OpenShortfalls& open, bool with_surplus) {
  DayState day;
  day.tally.remaining = w.hours;
  day.t = w.start_minute;
  plan_shortfall_phase(planner, w, open, day, with_surplus);
  if (with_surplus && open.sum() < 0.01) plan_surplus_phase(w, day);
  return std::move(day.plan);
}

json::Value day_record(const std::string& date, double after, double initial, double hours, std::size_t count) {
  json::Value o = json::Value::object();
  o["date"] = date;
  o["total_shortfall"] = number(after);
  o["shortfall_reduction"] = number(initial - after);
  o["day_hours"] = number(hours);
  o["entries_count"] = static_cast<std::uint64_t>(count);
  return o;
}

Result<GapPlan> distribute(const GapPlanner& planner, const FillGapsRequest& request, const ShortfallSource& source,
                           bool with_surplus) {
  HALVO_ASSIGN_OR_RETURN(auto loaded, collect_open_shortfalls(source));
  OpenShortfalls& open = loaded;

  GapPlan plan;
  const double initial = open.sum();
  json::Value start = json::Value::object();
  start["date"] = "start";
  start["total_shortfall"] = number(initial);
  start["shortfalls"] = open_shortfalls_json(open);
  plan.shortfall_progression.push_back(std::move(start));

  // Adding to -0.0 leaves any other value unchanged, and an empty sum keeps its negative sign.
  plan.total_input_hours = -0.0;
  for (const auto& day : request.daily_hours) {
    auto date = time::parse_date(day.date, "%Y-%m-%d");
    // One unreadable date drops the whole plan, including the days already planned.
    if (!date) return fail(date.error().context("Ungültiges Datum " + text::quoted_start(day.date) + ": "));
    DayPlan d = plan_day(planner, day_window(*date, day.hours), open, with_surplus);
    // Must run before the entries are moved into the plan below, which takes their strings.
    for (const auto& e : d.entries) {
      auto [it, fresh] = plan.efficiency_metrics.workspace_distribution.try_emplace(e.workspace, 0.0);
      it->second += entry_hours(e);
    }
    plan.efficiency_metrics.context_switches += d.switches;
    // The reduction is measured from the start of the plan, not from the previous day, so it
    // accumulates.
    plan.shortfall_progression.push_back(day_record(day.date, open.sum(), initial, day.hours, d.entries.size()));
    for (auto& e : d.entries) plan.entries.push_back(std::move(e));
    plan.total_input_hours += day.hours;
  }

  plan.efficiency_metrics.total_shortfall_reduction = initial - open.sum();
  plan.entries_by_date = gap_entries_to_rows(plan.entries);
  double hours = -0.0;
  for (const auto& e : plan.entries) hours += entry_hours(e);
  plan.efficiency_metrics.avg_session_length =
      plan.entries.empty() ? 0.0 : hours / static_cast<double>(plan.entries.size());
  plan.total_entries = plan.entries.size();
  return plan;
}

}  // namespace

// Example: 23:30 to 00:20 the next day is 1440 - 23 * 60 - 10 = 50 minutes.
long long entry_minutes(const GapEntry& e) {
  // Dates of the date type stay within some 24 million minutes of each other: no overflow.
  const long long days = time::days_between(e.start.date, e.end.date);
  return days * kMinutesPerDay + (e.end.time.hour - e.start.time.hour) * 60LL + (e.end.time.minute - e.start.time.minute);
}

double entry_hours(const GapEntry& e) { return static_cast<double>(entry_minutes(e)) / 60.0; }

std::string hm(const time::NaiveDateTime& t) { return time::format_time_hm(t.time); }

std::optional<OpenShortfalls> open_shortfalls_of(const json::Value& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto list = answer.find("shortfalls");
  if (list == answer.end() || !list->is_array()) return std::nullopt;
  OpenShortfalls open;
  for (const auto& el : *list) {
    if (!el.is_object()) continue;
    auto text = [&el](const char* key) {
      const auto it = el.find(key);
      return it != el.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto v = el.find("shortfall_until_today");
    // An element without a numeric shortfall is skipped, while a missing workspace or aspect is
    // read as empty text and the element is kept.
    if (v == el.end() || !v->is_number()) continue;
    const double value = v->get<double>();
    if (value > 0.01) open.set({text("workspace"), text("aspect")}, value);
  }
  return open;
}

ShortfallSource read_once(ShortfallSource source) {
  // Shared, so that copies of the returned function use one cached answer.
  auto answer = std::make_shared<std::optional<Result<json::Value>>>();
  return [source = std::move(source), answer]() -> Result<json::Value> {
    if (!*answer) *answer = source();
    return **answer;
  };
}

Result<OpenShortfalls> collect_open_shortfalls(const ShortfallSource& source) {
  HALVO_ASSIGN_OR_RETURN(auto answer, source());
  auto open = open_shortfalls_of(answer);
  // Only a missing list is an error; an empty one gives an empty table and planning goes on.
  if (!open) return fail("Keine Shortfalls gefunden");
  return std::move(*open);
}

Result<GapPlan> distribute_gap_hours(const GapPlanner& planner, const FillGapsRequest& request,
                                     const ShortfallSource& source) {
  return distribute(planner, request, source, false);
}

Result<GapPlan> distribute_gap_hours_with_surplus(const GapPlanner& planner, const FillGapsRequest& request,
                                                  const ShortfallSource& source) {
  return distribute(planner, request, source, true);
}

DayPlan plan_gap_day(const GapPlanner& planner, const DayWindow& window, OpenShortfalls& open) {
  return plan_day(planner, window, open, false);
}

DayPlan plan_gap_day_with_surplus(const GapPlanner& planner, const DayWindow& window, OpenShortfalls& open) {
  return plan_day(planner, window, open, true);
}

json::Value open_shortfalls_json(const OpenShortfalls& open) {
  json::Value list = json::Value::array();
  for (const auto& [pair, hours] : open) {
    json::Value o = json::Value::object();
    o["workspace"] = pair.first;
    o["aspect"] = pair.second;
    o["hours"] = number(hours);
    list.push_back(std::move(o));
  }
  return list;
}

std::vector<json::Value> gap_entries_to_rows(const std::vector<GapEntry>& entries) {
  // Keyed by the start date, so a session past midnight stays with the day it began. The pointers
  // refer into `entries`, which must not change while they are in use.
  std::map<std::string, std::vector<const GapEntry*>> groups;
  for (const auto& e : entries) groups[time::format_date(e.start.date)].push_back(&e);
  std::vector<json::Value> out;
  for (const auto& [date, group] : groups) {
    json::Value rows = json::Value::array();
    double total = -0.0;
    for (const GapEntry* e : group) {
      json::Value o = json::Value::object();
      o["workspace"] = e->workspace;
      o["aspect"] = e->aspect;
      o["start_time"] = hm(e->start);
      o["end_time"] = hm(e->end);
      o["duration_hours"] = number(entry_hours(*e));
      o["notes"] = e->notes.value_or("");
      rows.push_back(std::move(o));
      total += entry_hours(*e);
    }
    json::Value day = json::Value::object();
    day["date"] = date;
    day["total_hours"] = number(total);
    day["entries_count"] = static_cast<std::uint64_t>(group.size());
    day["entries"] = std::move(rows);
    out.push_back(std::move(day));
  }
  return out;
}

}  // namespace halvo::gaps
