#pragma once
// Today's work chunks: what is left of the day's capacity, cut into blocks of
// hours for the included aspects that are furthest behind.
//
//   auto plan = chunks::plan_today_chunks(entries, is_weekend, settings, worked_today);
//   // plan.chunks in the order taken, plan.capacity the day's full capacity
//
// The planner works on its own copy of the entries, reads nothing else and
// cannot fail. Every chunk raises its aspect's count, which max_chunk_per_task
// caps, and a top-up chunk is never empty or negative, so a run always ends.
#include <string>
#include <vector>

#include "config/planning_records.h"
#include "support/json/json.h"

namespace halvo::dashboard::chunks {

// One aspect's open hours as the front end sends them (all four keys required).
struct ShortfallEntry {
  std::string child;   // the aspect; chunks are counted per child name
  std::string parent;  // its workspace
  double shortfall = 0;
  std::string status;  // only "include", in any letter case, takes part
};

// One planned chunk; shortfall_before is the entry's open hours just before it.
struct ChunkEntry {
  std::string parent;
  std::string child;
  double use_hours = 0;
  double shortfall_before = 0;
};

struct ChunkPlan {
  std::vector<ChunkEntry> chunks;
  double capacity = 0;  // the weekday or weekend setting itself
};

// The smallest first-pass chunk, whatever the settings say.
inline constexpr double kFirstPassFloor = 0.5;

ChunkPlan plan_today_chunks(std::vector<ShortfallEntry> entries, bool is_weekend, const config::Settings& settings,
                            double worked_today);

// [[chunk, ...], capacity]
std::string chunk_plan_text(const ChunkPlan& plan);

}  // namespace halvo::dashboard::chunks

HALVO_JSON_EXTERN_RECORD_OF(halvo::dashboard::chunks, ShortfallEntry, HALVO_FIELDS(child, parent, shortfall, status));

HALVO_JSON_EXTERN_RECORD_OF(halvo::dashboard::chunks, ChunkEntry,
                            HALVO_FIELDS(parent, child, use_hours, shortfall_before));
