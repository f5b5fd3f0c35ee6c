#pragma once
// The top task of every aspect, ranked: per aspect key the task with the
// highest score (the nearer deadline on a tie, then the first sent); the rows
// ordered by the score × 100 truncated (descending), then by days to the
// deadline (ascending).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/timehalvo/kanban/task.h"
#include "support/time/types.h"

namespace halvo::kanban {

// deadline_days of a task without deadline.
inline constexpr std::int64_t kNoDeadlineDays = 9999999;

struct TopTask {
  std::string aspect;
  std::string task;
  double score = 0;
  std::int64_t deadline_days = kNoDeadlineDays;
  std::string id;
  std::optional<std::string> status;
};

// `today` is the local date against which deadlines are counted.
std::vector<TopTask> top_tasks_by_aspect(const std::vector<TopTaskInput>& tasks, time::Date today);

// The ranking key of a score: score × 100 truncated toward zero, saturating.
std::int64_t score_rank(double score);

}  // namespace halvo::kanban

HALVO_JSON_EXTERN_RECORD_OF(halvo::kanban, TopTask, HALVO_FIELDS(aspect, task, score, deadline_days, id, status));
