/*
 * Works out how far planned sessions would lower the open shortfalls and words the result as an
 * answer with a message. The shortfalls are read first and kept as the baseline, the planner
 * produces the sessions, and their hours are then taken off a copy of the table. Hours that lower
 * no shortfall count as surplus. When the input exceeds the shortfalls and the plain plan leaves
 * hours over, the sessions of the surplus planner are used instead.
 */
#include "domains/productivity/timehalvo/gaps/shortfall_impact.h"

#include "support/json/numbers.h"
#include "support/result.h"

namespace halvo::gaps {
namespace {

std::string hours_text(double h) { return json::format_fixed(h, 1); }

// "shortfall_until_today" of the first element of the list naming the pair; 0 when none does.
double current_shortfall(const json::Value& answer, const Pair& pair) {
  for (const auto& el : answer["shortfalls"]) {
    if (!el.is_object()) continue;
    const auto w = el.find("workspace");
    const auto a = el.find("aspect");
    if (w == el.end() || a == el.end() || !w->is_string() || !a->is_string()) continue;
    if (w->get_ref<const std::string&>() != pair.first || a->get_ref<const std::string&>() != pair.second) continue;
    const auto v = el.find("shortfall_until_today");
    // The first match decides even when its value is missing or not a number; later elements for
    // the pair are not looked at.
    return v != el.end() && v->is_number() ? v->get<double>() : 0.0;
  }
  return 0.0;
}

}  // namespace

json::Value shortfall_impact_answer(const json::Value& shortfall_answer, const OpenShortfalls& open_before,
                                    const std::vector<GapEntry>& sessions) {
  // The copy is lowered below while the caller's table stays as it was; the total is read before
  // the first cut.
  OpenShortfalls open = open_before;
  const double total_shortfall = open.sum();
  double reduction = 0.0;
  double used = -0.0;
  for (const auto& e : sessions) {
    const double h = entry_hours(e);
    used += h;
    if (double* v = open.find({e.workspace, e.aspect})) {
      // Capped at what is open, so a positive shortfall stops at zero: a 2 h session on 1.5 h cuts
      // 1.5 and leaves 0.5 to the surplus.
      const double cut = std::min(h, *v);
      *v -= cut;
      reduction += cut;
    }
  }

  struct Row {
    Pair pair;
    double current = 0;
    double remaining = 0;
  };
  std::vector<Row> rows;
  double remaining = 0.0;
  for (const auto& [pair, value] : open) {
    // The current value comes from the source's answer, the remaining one from the lowered table;
    // the reduction listed per row is their difference.
    rows.push_back({pair, current_shortfall(shortfall_answer, pair), value});
    remaining += value;
  }
  stable_sort_descending(rows, [](const Row& r) { return r.remaining; });

  json::Value list = json::Value::array();
  for (const auto& r : rows) {
    json::Value o = json::Value::object();
    o["workspace"] = r.pair.first;
    o["aspect"] = r.pair.second;
    o["current_shortfall"] = number(r.current);
    o["remaining_shortfall"] = number(r.remaining);
    o["reduction"] = number(r.current - r.remaining);
    list.push_back(std::move(o));
  }

  // The hours that lowered no shortfall: planned beyond them, or on pairs not short.
  const double surplus = used - reduction;
  // With 3 h cut and 1 h left this is 3 / 4 * 100 = 75; nothing open at all gives 0 instead of a
  // division by zero.
  const double coverage = reduction + remaining > 0 ? reduction / (reduction + remaining) * 100.0 : 0.0;
  std::string message;
  // Leftovers under 0.1 h count as eliminated, which also covers an empty table.
  if (remaining < 0.1) {
    message = surplus > 0.1 ? "🎉 All shortfalls eliminated! " + hours_text(reduction) + "h reduction + " +
                                  hours_text(surplus) + "h surplus distribution = " + hours_text(used) + "h total used."
                            : "🎉 All shortfalls will be completely eliminated! " + hours_text(reduction) +
                                  "h total reduction.";
  } else {
    message = "📊 " + hours_text(reduction) + "h shortfall reduction, " + hours_text(remaining) + "h will remain. " +
              (surplus > 0.1 ? hours_text(surplus) + "h surplus distributed. " : std::string()) +
              json::format_fixed(coverage, 0) + "% of total shortfalls covered.";
  }

  json::Value o = json::Value::object();
  o["current_total_shortfall"] = number(total_shortfall);
  o["message"] = std::move(message);
  o["remaining_shortfalls"] = std::move(list);
  o["total_reduction"] = number(reduction);
  o["total_remaining"] = number(remaining);
  return o;
}

Result<json::Value> compute_shortfall_impact(const FillGapsRequest& request, const ShortfallSource& source) {
  auto answer = source();
  if (!answer) return fail(answer.error().context("Failed to get shortfalls: "));
  auto open = open_shortfalls_of(*answer);
  if (!open) return fail("Invalid shortfalls format");

  double input = -0.0;
  for (const auto& day : request.daily_hours) input += day.hours;
  const double shortfall = open->sum();

  const GapPlanner planner;
  HALVO_ASSIGN_OR_RETURN(auto plan, distribute_gap_hours(planner, request, source));
  std::vector<GapEntry> sessions = std::move(plan.entries);
  // With 10 h given, 6 h short and 6 h planned, 4 h are left over and the surplus plan replaces
  // the plain one; a difference of up to 0.1 h keeps the plain plan.
  if (input > shortfall) {
    double planned = -0.0;
    for (const auto& e : sessions) planned += entry_hours(e);
    if (input - planned > 0.1) {
      // The surplus variant plans the same shortfall sessions first and the rest after them.
      HALVO_ASSIGN_OR_RETURN(auto with_surplus, distribute_gap_hours_with_surplus(planner, request, source));
      sessions = std::move(with_surplus.entries);
    }
  }
  return shortfall_impact_answer(*answer, *open, sessions);
}

}  // namespace halvo::gaps
