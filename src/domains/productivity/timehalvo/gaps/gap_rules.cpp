/*
 * Decides which workspace and aspect the next planned session serves and how long it lasts. Open
 * shortfalls are scored against the day's window and the tally of what is already planned, the
 * best score gives the target, and target plus remaining hours give the length. Nothing here
 * updates the tally or lowers a shortfall, so a caller has to do both between two sessions, or the
 * next pick sees the same state.
 */
#include "domains/productivity/timehalvo/gaps/gap_rules.h"

#include <array>
#include <string_view>

#include "support/json/numbers.h"
#include "support/time/calendar.h"

namespace halvo::gaps {

WorkspaceProfiles default_workspace_profiles() {
  return {{"Pavix", {8.0, 1.5, 1.2}},
          {"Trading", {6.0, 0.8, 1.1}},
          {"Orvanto", {8.0, 1.0, 1.3}},
          {"Real Estate", {5.0, 1.2, 0.9}},
          {"Halvo", {10.0, 1.0, 1.0}}};
}

WorkspaceProfile profile_of(const WorkspaceProfiles& profiles, const std::string& workspace) {
  const auto it = profiles.find(workspace);
  return it == profiles.end() ? WorkspaceProfile{} : it->second;
}

// Overwriting in place keeps the pair's first position, which decides ties in pick_gap_target. A
// new pair is appended and may move the storage, so pointers from an earlier find no longer hold
// after it.
void OpenShortfalls::set(const Pair& pair, double hours) {
  if (double* v = find(pair)) {
    *v = hours;
    return;
  }
  entries_.push_back({pair, hours});
}

double* OpenShortfalls::find(const Pair& pair) {
  for (auto& e : entries_) {
    if (e.pair == pair) return &e.hours;
  }
  return nullptr;
}

const double* OpenShortfalls::find(const Pair& pair) const { return const_cast<OpenShortfalls*>(this)->find(pair); }

double OpenShortfalls::sum() const {
  double total = -0.0;
  for (const auto& e : entries_) total += e.hours;
  return total;
}

DayWindow day_window(time::Date date, double hours) {
  const bool weekend = time::is_weekend(date);
  return {.date = date,
          .hours = hours,
          .start_minute = weekend ? 9 * 60 : 14 * 60,
          .end_minute = weekend ? 20 * 60 : 22 * 60,
          .weekend = weekend};
}

namespace {

template <class Map, class K>
double tally_of(const Map& m, const K& key) {
  const auto it = m.find(key);
  return it == m.end() ? 0.0 : it->second;
}

// Small shortfalls get the highest base, so pairs that one short session can close come before big
// ones: 0.4 h starts at 10, 4 h at 2.
double base_score(double s) {
  if (s < 0.5) return 10.0;
  if (s < 1.0) return 8.0;
  if (s < 2.0) return 5.0;
  return 2.0;
}

double growth(double s) {
  if (s > 10.0) return 1.02;
  if (s > 1.0) return 1.01;
  return 1.0;
}

}  // namespace

std::vector<GapCandidate> score_gap_candidates(const GapPlanner& planner, const OpenShortfalls& open,
                                               const DayTally& tally, const DayWindow& window) {
  std::vector<GapCandidate> out;
  for (const auto& [pair, s] : open) {
    // The negated comparison also drops a shortfall that is not a number.
    if (!(s > 0.01)) continue;
    const auto& [workspace, aspect] = pair;
    const WorkspaceProfile p = profile_of(planner.workspace_profiles, workspace);
    const double ws_today = tally_of(tally.by_workspace, workspace);
    const double pair_today = tally_of(tally.by_pair, pair);
    const double pair_cap = aspect == "Exercise" ? 1.0 : 2.0;
    // The larger limit wins: Trading on a Saturday with 10 hours gets max(0.8 * 10, 6.0 * 0.8) = 8
    // hours, not 4.8.
    const double limit = std::max(0.8 * window.hours, p.max_daily_hours * (window.weekend ? p.weekend_factor : 1.0));
    const double available = std::min(std::max(limit - ws_today, 0.0), std::max(pair_cap - pair_today, 0.0));
    if (!(available > 0.1)) continue;
    const double continuity = workspace == tally.previous_workspace ? 0.1 : 0.0;
    const double long_day = tally.remaining > 5.0 ? 0.1 : 0.0;
    const double repeat = pair_today > 0.0 ? -0.2 : 0.0;
    // For 4 open hours on Pavix with 6 hours remaining and nothing planned yet: 2.0 + (4 * 0.1 *
    // 1.2 * 1.01 + 0 + 0.1) + 0 = 2.5848.
    const double score = base_score(s) + (s * 0.1 * p.priority_weight * growth(s) + continuity + long_day) + repeat;
    out.push_back({workspace, aspect, score, available});
  }
  return out;
}

Pair pick_gap_target(const GapPlanner& planner, const OpenShortfalls& open, const DayTally& tally,
                     const DayWindow& window) {
  auto candidates = score_gap_candidates(planner, open, tally, window);
  // Reached too when shortfalls are open but their caps for the day are used up; the fallback pair
  // itself is not checked against a cap.
  if (candidates.empty()) return {"Halvo", "Programming"};
  stable_sort_descending(candidates, [](const GapCandidate& c) { return c.score; });
  return {candidates.front().workspace, candidates.front().aspect};
}

double choose_session_length(const Pair& target, double remaining, int session_number, const OpenShortfalls& open) {
  const double* found = open.find(target);
  const double s = found ? *found : 0.0;
  double cap = std::min(remaining, 2.0);
  if (s > 0.0) {
    // A shortfall from 0.5 to below 1 hour may be overshot by half: with enough time left, 0.6
    // gives a cap of 0.9 and, before the seventh session, a step of 0.75.
    cap = (s >= 0.5 && s < 1.0) ? std::min({s * 1.5, cap, 1.0}) : std::min(s, cap);
  }
  cap = std::max(cap, 0.25);
  static constexpr std::array<double, 3> kLong{1.5, 1.0, 0.75};
  static constexpr std::array<double, 3> kMiddle{1.0, 0.75, 0.5};
  static constexpr std::array<double, 2> kShort{0.5, 0.25};
  const double factor = session_number >= 7 ? 0.8 : 1.0;
  auto first_fit = [&](const auto& steps) {
    for (double step : steps) {
      const double v = step * factor;
      // From the seventh session the steps shrink to 0.8 of their size, so the 0.25 step becomes
      // 0.2 and fails the lower bound; the cap itself is then returned.
      if (v >= 0.25 && v <= cap) return v;
    }
    return cap;
  };
  if (cap > 1.5) return first_fit(kLong);
  if (cap > 0.75) return first_fit(kMiddle);
  return first_fit(kShort);
}

std::string format_backfill_note(const Pair& target, double hours) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels{{
      {"Exercise", "Training"},
      {"Education", "Lernen"},
      {"Personal development", "Persönlichkeitsentwicklung"},
      {"Programming", "Entwicklung"},
      {"Research", "Recherche"},
      {"Product Development", "Produktentwicklung"},
      {"Trading", "Marktanalyse"},
      {"Acquisition", "Akquisition"},
  }};
  std::string_view label = target.second;
  for (const auto& [aspect, text] : kLabels) {
    if (aspect == target.second) label = text;
  }
  return "🤖 Backfill: " + json::format_fixed(hours, 1) + "h " + std::string(label) + " (" + target.first + ")";
}

std::vector<BreakdownRow> shortfall_breakdown_rows(const GapPlanner& planner, const OpenShortfalls& open) {
  std::vector<BreakdownRow> out;
  for (const auto& [pair, s] : open) {
    // Unlike the scoring, this keeps pairs already at zero and applies no growth factor: 4 hours
    // on Pavix give 4.8.
    out.push_back({pair, s, s * profile_of(planner.workspace_profiles, pair.first).priority_weight});
  }
  return out;
}

}  // namespace halvo::gaps
