// The chunk planner on fixed entries and settings.
#include <gtest/gtest.h>

#include <limits>

#include <fmt/format.h>

#include "domains/productivity/timehalvo/dashboard/plan_today_chunks.h"

namespace halvo::dashboard::chunks {
namespace {

// The settings the cases start from: 5 hours on a weekday, 8 at the weekend, chunks of one hour
// and at most three chunks for a task.
const config::Settings kDefaults{.daily_capacity_weekday = 5,
                                 .daily_capacity_weekend = 8,
                                 .minimum_chunk_hours = 0.5,
                                 .chunk_size = 1,
                                 .max_chunk_per_task = 3};

// Takes the parent first, as the expected lines are written, while the entry stores the child
// first. The swap here is easy to undo by mistake.
ShortfallEntry entry(std::string parent, std::string child, double shortfall, std::string status = "include") {
  return {std::move(child), std::move(parent), shortfall, std::move(status)};
}

// "P/A 1 (3)": parent/child, use_hours, shortfall_before.
std::vector<std::string> shown(const ChunkPlan& plan) {
  std::vector<std::string> out;
  for (const auto& c : plan.chunks) out.push_back(fmt::format("{}/{} {} ({})", c.parent, c.child, c.use_hours, c.shortfall_before));
  return out;
}

using Lines = std::vector<std::string>;

// Five hours less one worked leave four. A and B get an hour each in the first pass, and the
// top-up gives A two more, which uses up the hours and A's three chunks. C is below the half-hour
// minimum and D is excluded.
TEST(ChunkPlan, TheWorkedExample) {
  const auto plan = plan_today_chunks({entry("P", "A", 3, "Include"), entry("P", "B", 1.5, "include"),
                                       entry("Q", "C", 0.25, "Include"), entry("Q", "D", 5, "Exclude")},
                                      false, kDefaults, 1);
  EXPECT_EQ(shown(plan), (Lines{"P/A 1 (3)", "P/B 1 (1.5)", "P/A 1 (2)", "P/A 1 (1)"}));
  EXPECT_EQ(plan.capacity, 5);
  // The written form is a pair, the chunks and then the capacity. Whole hours keep their ".0", and
  // the capacity is the full 5, not the hours left.
  EXPECT_EQ(chunk_plan_text(plan),
            R"([[{"parent":"P","child":"A","use_hours":1.0,"shortfall_before":3.0},)"
            R"({"parent":"P","child":"B","use_hours":1.0,"shortfall_before":1.5},)"
            R"({"parent":"P","child":"A","use_hours":1.0,"shortfall_before":2.0},)"
            R"({"parent":"P","child":"A","use_hours":1.0,"shortfall_before":1.0}],5.0])");
}

TEST(ChunkPlan, CasesOfTheSettingsAndTheEntries) {
  // Changes a copy of the defaults, so a case shows just the settings it is about.
  auto with = [](auto change) {
    config::Settings s = kDefaults;
    change(s);
    return s;
  };
  // The status is compared without regard to case but not trimmed, so "include " does not count.
  // The half-hour floor may go past the capacity: with 0.25 h left, A still gets 0.5. The top-up
  // has no such floor: 1.25 h left give one full chunk and nothing for the last quarter.
  const struct {
    const char* name;
    std::vector<ShortfallEntry> entries;
    bool weekend;
    config::Settings settings;
    double worked;
    Lines chunks;
    double capacity;
  } cases[] = {
      {"worked past the capacity", {entry("P", "A", 3)}, false, kDefaults, 5, {}, 5},
      {"weekend capacity", {entry("P", "A", 9)}, true, kDefaults, 6, {"P/A 1 (9)", "P/A 1 (8)"}, 8},
      {"no entries", {}, false, kDefaults, 0, {}, 5},
      {"statuses",
       {entry("P", "A", 1, "INCLUDE"), entry("P", "B", 1, "Exclude"), entry("P", "C", 1, ""),
        entry("P", "D", 1, "include ")},
       false, kDefaults, 0, {"P/A 1 (1)"}, 5},
      {"a quarter hour left gets the half-hour floor", {entry("P", "A", 2)}, false, kDefaults, 4.75,
       {"P/A 0.5 (2)"}, 5},
      {"a quarter hour after a full chunk makes no top-up", {entry("P", "A", 3)}, false, kDefaults, 3.75,
       {"P/A 1 (3)"}, 5},
      {"the floor drives a shortfall negative", {entry("P", "A", 0.3)}, false,
       with([](auto& s) { s.minimum_chunk_hours = 0.25; }), 0, {"P/A 0.5 (0.3)"}, 5},
      {"no chunks allowed", {entry("P", "A", 3)}, false, with([](auto& s) { s.max_chunk_per_task = 0; }), 0, {}, 5},
      {"one count per child name", {entry("P", "A", 3), entry("Q", "A", 2)}, false,
       with([](auto& s) { s.max_chunk_per_task = 1; }), 0, {"P/A 1 (3)"}, 5},
      {"equal shortfalls keep the order sent", {entry("Q", "B", 2), entry("P", "A", 2)}, false,
       with([](auto& s) { s.max_chunk_per_task = 1; }), 0, {"Q/B 1 (2)", "P/A 1 (2)"}, 5},
      // A chunk size of zero: the first pass still takes its half hours; the top-up
      // would take chunks of no hours and stops instead of looping to the count cap.
      {"zero chunk size", {entry("P", "A", 3)}, false,
       with([](auto& s) {
         s.chunk_size = 0;
         s.minimum_chunk_hours = 0;
         // With the count cap this high, the cap cannot be what ends the top-up.
         s.max_chunk_per_task = std::numeric_limits<std::uint32_t>::max();
       }),
       0,
       {"P/A 0.5 (3)"}, 5},
      {"negative minimum and chunk size", {entry("P", "A", 3), entry("P", "B", -2)}, false,
       with([](auto& s) {
         s.chunk_size = -1;
         // A minimum of -5 lets even the shortfall of -2 in, and the negative chunk size still
         // yields half an hour, never negative hours.
         s.minimum_chunk_hours = -5;
         s.max_chunk_per_task = std::numeric_limits<std::uint32_t>::max();
       }),
       0, {"P/A 0.5 (3)", "P/B 0.5 (-2)"}, 5},
  };
  for (const auto& c : cases) {
    const auto plan = plan_today_chunks(c.entries, c.weekend, c.settings, c.worked);
    EXPECT_EQ(shown(plan), c.chunks) << c.name;
    EXPECT_EQ(plan.capacity, c.capacity) << c.name;
  }
}

}  // namespace
}  // namespace halvo::dashboard::chunks
