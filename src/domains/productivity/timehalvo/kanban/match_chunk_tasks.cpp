/*
 * Pairs each chunk with at most one task by scanning the whole task list per chunk. There is one
 * row per chunk, in the order sent, whether or not a task fits.
 */
#include "domains/productivity/timehalvo/kanban/match_chunk_tasks.h"

#include "support/time/format.h"

namespace halvo::kanban {
namespace {

// A missing workspace or aspect equals no text, not even an empty one.
bool fits(const MatchTaskInput& t, const MatchChunk& chunk) {
  return t.status != kDoneStatus && t.workspace == chunk.parent && t.aspect == chunk.child;
}

}  // namespace

std::vector<MatchedChunk> match_chunk_tasks(const std::vector<MatchChunk>& chunks,
                                            const std::vector<MatchTaskInput>& tasks) {
  std::vector<MatchedChunk> out;
  out.reserve(chunks.size());
  for (const auto& chunk : chunks) {
    const MatchTaskInput* chosen = nullptr;
    for (const auto& t : tasks) {
      if (!fits(t, chunk)) continue;
      // With scores 5, 7, 7 the third task wins, because >= lets a later equal replace the held
      // one.
      if (!chosen || t.score.value_or(0.0) >= chosen->score.value_or(0.0)) chosen = &t;
    }
    MatchedChunk row{.parent = chunk.parent,
                     .child = chunk.child,
                     .use_hours = chunk.use_hours,
                     .shortfall_before = chunk.shortfall_before};
    if (chosen) {
      row.task_id = chosen->id;
      row.task_name = chosen->task;
      // Copied as the optional, so a missing score stays missing although it competed as 0.
      row.score = chosen->score;
      if (chosen->deadline) row.deadline = time::format_date(*chosen->deadline);
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace halvo::kanban

HALVO_JSON_RECORD_INSTANCE(halvo::kanban::MatchChunk);
HALVO_JSON_RECORD_INSTANCE(halvo::kanban::MatchedChunk);
