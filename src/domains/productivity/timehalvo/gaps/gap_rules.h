#pragma once
// The decision rules of the gap planner: the fixed profile of each known
// workspace, which workspace and aspect the next planned session goes to, how
// long it lasts, and the note that marks it. Pure functions of their
// arguments; none fails.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/time/types.h"

namespace halvo::gaps {

struct WorkspaceProfile {
  double max_daily_hours = 12.0;
  double weekend_factor = 1.0;
  double priority_weight = 1.0;
};
using WorkspaceProfiles = std::map<std::string, WorkspaceProfile>;

// Pavix, Trading, Orvanto, Real Estate and Halvo.
WorkspaceProfiles default_workspace_profiles();
// The workspace's row, or the default profile (12.0, 1.0, 1.0) for any other name.
WorkspaceProfile profile_of(const WorkspaceProfiles& profiles, const std::string& workspace);

// The planning context of one command call; read-only while planning.
struct GapPlanner {
  WorkspaceProfiles workspace_profiles = default_workspace_profiles();
};

using Pair = std::pair<std::string, std::string>;  // workspace, aspect (exact text)

// Open shortfall hours per workspace and aspect, in the order they were first
// put in; lowered while planning, never removed.
class OpenShortfalls {
 public:
  struct Entry {
    Pair pair;
    double hours = 0;
  };
  // Replaces the value of a pair already held.
  void set(const Pair& pair, double hours);
  double* find(const Pair& pair);
  const double* find(const Pair& pair) const;
  // The sum of the values, from negative zero.
  double sum() const;
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

// One day to plan: sessions start from `start_minute` and before `end_minute` (minutes since 00:00).
struct DayWindow {
  time::Date date;
  double hours = 0;
  int start_minute = 0;
  int end_minute = 0;
  bool weekend = false;
};
// Monday to Friday 14:00 to 22:00, Saturday and Sunday 09:00 to 20:00.
DayWindow day_window(time::Date date, double hours);

// What has been planned so far on the day being planned.
struct DayTally {
  std::map<std::string, double> by_workspace;
  std::map<Pair, double> by_pair;
  std::string previous_workspace;  // empty before the day's first session
  double remaining = 0;
};

struct GapCandidate {
  std::string workspace;
  std::string aspect;
  double score = 0;
  double available_hours = 0;
};

// At most one candidate per open shortfall, in the table's order.
std::vector<GapCandidate> score_gap_candidates(const GapPlanner& planner, const OpenShortfalls& open,
                                               const DayTally& tally, const DayWindow& window);
// The best candidate (highest score; scores that are not numbers rank last), or
// ("Halvo", "Programming") when there is none.
Pair pick_gap_target(const GapPlanner& planner, const OpenShortfalls& open, const DayTally& tally,
                     const DayWindow& window);
// Hours of the next session; `session_number` counts the day's sessions from 1.
double choose_session_length(const Pair& target, double remaining, int session_number, const OpenShortfalls& open);
// "🤖 Backfill: {hours}h {label} ({workspace})"
std::string format_backfill_note(const Pair& target, double hours);

// (pair, shortfall, shortfall × the workspace's priority weight) per open shortfall, in the table's order.
struct BreakdownRow {
  Pair pair;
  double shortfall = 0;
  double priority_score = 0;
};
std::vector<BreakdownRow> shortfall_breakdown_rows(const GapPlanner& planner, const OpenShortfalls& open);

// Sorts by `key(x)`, largest first, keeping equal keys in order; keys that are
// not numbers rank after every number, so the order is total.
template <class T, class Key>
void stable_sort_descending(std::vector<T>& items, Key key);

}  // namespace halvo::gaps

#include <algorithm>
#include <cmath>

template <class T, class Key>
void halvo::gaps::stable_sort_descending(std::vector<T>& items, Key key) {
  std::stable_sort(items.begin(), items.end(), [&key](const T& a, const T& b) {
    const double x = key(a);
    const double y = key(b);
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return x > y;
  });
}
