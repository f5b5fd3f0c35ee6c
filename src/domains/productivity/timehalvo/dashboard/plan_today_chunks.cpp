#include "domains/productivity/timehalvo/dashboard/plan_today_chunks.h"

#include <algorithm>
#include <map>

#include "support/text/text.h"

namespace halvo::dashboard::chunks {
namespace {

class Planner {
 public:
  Planner(std::vector<ShortfallEntry> entries, const config::Settings& settings, double remaining)
      : entries_(std::move(entries)), settings_(settings), remaining_(remaining) {
    included_.reserve(entries_.size());
    sort_by_shortfall();
  }

  std::vector<ChunkEntry> run() && {
    first_pass();
    while (remaining_ > allocated_ && top_up()) {
    }
    return std::move(chunks_);
  }

 private:
  // Largest open hours first; equal ones keep their present order.
  void sort_by_shortfall() {
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries_[a].shortfall > entries_[b].shortfall; });
    std::vector<ShortfallEntry> sorted;
    sorted.reserve(entries_.size());
    for (auto i : order) sorted.push_back(std::move(entries_[i]));
    entries_ = std::move(sorted);
    included_.clear();
    for (const auto& e : entries_) included_.push_back(text::to_lower(e.status) == "include");
  }

  // Included, enough open hours, and chunks left under its child's cap; tested in this order.
  bool eligible(std::size_t i) const {
    return included_[i] && entries_[i].shortfall >= settings_.minimum_chunk_hours &&
           count_of(entries_[i].child) < settings_.max_chunk_per_task;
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
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!eligible(i)) continue;
      if (remaining_ - allocated_ <= 0) return;
      take(entries_[i], std::max(use_for(entries_[i]), kFirstPassFloor));
    }
  }

  // One chunk for the first eligible entry whose chunk reaches the minimum; false when none does.
  // A chunk of no hours (a setting at or below zero) is never taken.
  bool top_up() {
    sort_by_shortfall();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!eligible(i)) continue;
      const double use = use_for(entries_[i]);
      if (use < settings_.minimum_chunk_hours || !(use > 0)) continue;
      take(entries_[i], use);
      return true;
    }
    return false;
  }

  std::vector<ShortfallEntry> entries_;
  std::vector<bool> included_;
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
