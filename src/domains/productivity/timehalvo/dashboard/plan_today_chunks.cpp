#include "domains/productivity/timehalvo/dashboard/plan_today_chunks.h"

#include <algorithm>
#include <map>

#include "support/text/text.h"

namespace halvo::dashboard::chunks {
namespace {

class Planner {
 public:
  Planner(std::vector<ShortfallEntry> entries, const config::Settings& settings, double remaining)
      : settings_(settings), remaining_(remaining) {
    slots_.reserve(entries.size());
    for (auto& e : entries) {
      const bool included = text::to_lower(e.status) == "include";
      slots_.push_back({std::move(e), included});
    }
    sort_by_shortfall();
  }

  std::vector<ChunkEntry> run() && {
    first_pass();
    while (remaining_ > allocated_ && top_up()) {
    }
    return std::move(chunks_);
  }

 private:
  struct Slot {
    ShortfallEntry entry;
    bool included = false;  // status "include" in any letter case
  };

  // Largest open hours first; equal ones keep their present order.
  void sort_by_shortfall() {
    std::stable_sort(slots_.begin(), slots_.end(),
                     [](const Slot& a, const Slot& b) { return a.entry.shortfall > b.entry.shortfall; });
  }

  // Included, enough open hours, and chunks left under its child's cap; tested in this order.
  bool eligible(const Slot& s) const {
    return s.included && s.entry.shortfall >= settings_.minimum_chunk_hours &&
           count_of(s.entry.child) < settings_.max_chunk_per_task;
  }

  unsigned long long count_of(const std::string& child) const {
    const auto it = counts_.find(child);
    return it == counts_.end() ? 0 : it->second;
  }

  double use_for(const ShortfallEntry& e) const {
    return std::min({e.shortfall, settings_.chunk_size, remaining_ - allocated_});
  }

  void take(ShortfallEntry& e, double use) {
    e.shortfall -= use;
    ++counts_[e.child];
    chunks_.push_back({e.parent, e.child, use, e.shortfall + use});
    allocated_ += use;
  }

  // One chunk for each eligible entry, front to back, at least half an hour each.
  void first_pass() {
    for (auto& s : slots_) {
      if (!eligible(s)) continue;
      if (remaining_ - allocated_ <= 0) return;
      take(s.entry, std::max(use_for(s.entry), kFirstPassFloor));
    }
  }

  // One chunk for the first eligible entry whose chunk reaches the minimum; false when none does.
  // A chunk of no hours (a setting at or below zero) is never taken.
  bool top_up() {
    sort_by_shortfall();
    for (auto& s : slots_) {
      if (!eligible(s)) continue;
      const double use = use_for(s.entry);
      if (use < settings_.minimum_chunk_hours || !(use > 0)) continue;
      take(s.entry, use);
      return true;
    }
    return false;
  }

  std::vector<Slot> slots_;
  const config::Settings& settings_;
  double remaining_;
  double allocated_ = 0;
  std::map<std::string, unsigned long long> counts_;
  std::vector<ChunkEntry> chunks_;
};

}  // namespace

ChunkPlan plan_today_chunks(std::vector<ShortfallEntry> entries, bool is_weekend, const config::Settings& settings,
                            double worked_today) {
  ChunkPlan plan;
  plan.capacity = is_weekend ? settings.daily_capacity_weekend : settings.daily_capacity_weekday;
  const double remaining = std::max(plan.capacity - worked_today, 0.0);
  if (!(remaining > 0)) return plan;
  plan.chunks = Planner(std::move(entries), settings, remaining).run();
  return plan;
}

std::string chunk_plan_text(const ChunkPlan& plan) {
  return "[" + json::to_text(plan.chunks) + "," + json::to_text(plan.capacity) + "]";
}

}  // namespace halvo::dashboard::chunks

HALVO_JSON_RECORD_INSTANCE(halvo::dashboard::chunks::ShortfallEntry);
HALVO_JSON_RECORD_INSTANCE(halvo::dashboard::chunks::ChunkEntry);
