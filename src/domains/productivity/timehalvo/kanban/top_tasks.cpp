/*
 * Works in two steps: one pass keeps the best row per aspect in a map, then the kept rows are
 * sorted for display. The status is carried along but does not affect the choice.
 */
#include "domains/productivity/timehalvo/kanban/top_tasks.h"

#include <algorithm>
#include <map>

#include "support/time/calendar.h"

namespace halvo::kanban {

// Scores 1.231 and 1.239 both give 123, so the deadline decides between them.
std::int64_t score_rank(double score) { return saturating_i64(score * 100.0); }

std::vector<TopTask> top_tasks_by_aspect(const std::vector<TopTaskInput>& tasks, time::Date today) {
  std::map<std::string, TopTask> kept;
  for (const auto& t : tasks) {
    TopTask row{.aspect = t.aspect.value_or(std::string(kOtherAspect)),
                .task = t.task,
                .score = t.score.value_or(0.0),
                .deadline_days = t.deadline ? time::days_between(today, *t.deadline) : kNoDeadlineDays,
                .id = t.id,
                .status = t.status};
    // Passed as an lvalue, so row is copied and still usable in the comparison below.
    auto [it, fresh] = kept.try_emplace(row.aspect, row);
    if (fresh) continue;
    const TopTask& held = it->second;
    // Compares raw scores, not ranks: within an aspect 1.239 beats 1.231.
    if (row.score > held.score || (row.score == held.score && row.deadline_days < held.deadline_days)) {
      it->second = std::move(row);
    }
  }
  std::vector<TopTask> out;
  out.reserve(kept.size());
  for (auto& [key, row] : kept) out.push_back(std::move(row));
  // Full ties keep the map's key order. A NaN score ranks as 0, so the ordering stays consistent.
  std::stable_sort(out.begin(), out.end(), [](const TopTask& a, const TopTask& b) {
    const auto ra = score_rank(a.score), rb = score_rank(b.score);
    if (ra != rb) return ra > rb;
    return a.deadline_days < b.deadline_days;
  });
  return out;
}

}  // namespace halvo::kanban

HALVO_JSON_RECORD_INSTANCE(halvo::kanban::TopTask);
