#pragma once
// Today's chunks paired with tasks: for every chunk the highest-scored open
// task of the chunk's workspace and aspect (a missing score counts 0; of equal
// scores the last one sent), or none. Tasks are not used up.
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/timehalvo/kanban/task.h"

namespace halvo::kanban {

// A chunk as the front end sends it back (all four keys required; array form in this order).
struct MatchChunk {
  std::string parent;
  std::string child;
  double shortfall_before = 0;
  double use_hours = 0;
};

struct MatchedChunk {
  std::string parent;
  std::string child;
  double use_hours = 0;
  double shortfall_before = 0;
  std::optional<std::string> task_id;
  std::optional<std::string> task_name;
  std::optional<double> score;           // as sent
  std::optional<std::string> deadline;   // "%Y-%m-%d"
};

std::vector<MatchedChunk> match_chunk_tasks(const std::vector<MatchChunk>& chunks,
                                            const std::vector<MatchTaskInput>& tasks);

}  // namespace halvo::kanban

template <>
struct halvo::json::Record<halvo::kanban::MatchChunk> {
  using C = halvo::kanban::MatchChunk;
  static constexpr std::string_view name = "ChunkEntry";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(parent, child, shortfall_before, use_hours));
};
HALVO_JSON_EXTERN_RECORD(halvo::kanban::MatchChunk);

HALVO_JSON_EXTERN_RECORD_OF(halvo::kanban, MatchedChunk,
                            HALVO_FIELDS(parent, child, use_hours, shortfall_before, task_id, task_name, score,
                                         deadline));
