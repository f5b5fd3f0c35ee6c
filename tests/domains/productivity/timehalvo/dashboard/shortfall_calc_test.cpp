// The monthly shortfall computation on fixed rows, configuration and day.
#include <gtest/gtest.h>

#include "domains/productivity/timehalvo/dashboard/calculate_shortfalls.h"

namespace halvo::dashboard {
namespace {

using namespace std::chrono;
using config::AspectConfig;
using time_tracking::Activity;

Activity row(std::string ws, std::string aspect, std::string start, std::optional<std::int64_t> seconds) {
  return Activity{.id = "x", .workspace = std::move(ws), .aspect = std::move(aspect), .start_time = std::move(start),
                  .duration_seconds = seconds};
}

// The counting flags of the annual factor keep their defaults here, since the monthly shortfall
// goes by status and carryover.
AspectConfig aspect(double hours, std::string status, bool carryover) {
  return AspectConfig{.hours = hours, .status = std::move(status), .carryover = carryover};
}

TEST(MonthlyShortfalls, MonthBoundsPadTheMonthAndRollOverTheYear) {
  // May needs a padded month on both sides, September goes from one digit to two, and December has
  // to raise the year. The first and last days of a month give the same kind of bounds as a day in
  // the middle.
  const struct {
    time::Date day;
    const char* start;
    const char* end;
  } cases[] = {
      {2025y / May / 10, "2025-05-01T00:00:00Z", "2025-06-01T00:00:00Z"},
      {2025y / September / 30, "2025-09-01T00:00:00Z", "2025-10-01T00:00:00Z"},
      {2025y / December / 31, "2025-12-01T00:00:00Z", "2026-01-01T00:00:00Z"},
      {2024y / January / 1, "2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    const auto b = month_bounds(c.day);
    EXPECT_EQ(b.start, c.start);
    EXPECT_EQ(b.end, c.end);
  }
  // Both filters look at the start, and the end bound is exclusive. A session that begins on 31
  // May and ends in June therefore belongs to May, and one still running is included.
  EXPECT_EQ(month_rows_query(2025y / May / 10),
            "/rest/v1/timehalvo?select=id,workspace,aspect,start_time,end_time,duration_seconds,notes"
            "&start_time=gte.2025-05-01T00:00:00Z&start_time=lt.2025-06-01T00:00:00Z&order=start_time.asc,id.asc");
}

TEST(MonthlyShortfalls, CutRoundsToFourDecimalsAndDropsWhatIsBelowTheThreshold) {
  // The magnitude is compared, so -0.0833 survives just as 0.0833 does, while 0.0832 becomes zero.
  // Rounding treats both signs alike: 1.23456 gives 1.2346 and -1.23456 gives -1.2346.
  const struct {
    double in, out;
  } cases[] = {
      {0.04, 0.0},    {0.0833, 0.0833}, {-0.0833, -0.0833}, {0.08334, 0.0833}, {0.0832, 0.0},
      {0.08324, 0.0}, {-0.1, -0.1},     {21.04, 21.04},     {1.23456, 1.2346}, {-1.23456, -1.2346},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(cut_shortfall(c.in), c.out) << c.in;
}

TEST(MonthlyShortfalls, WorkedTodayCountsByTheStartsUtcDate) {
  const std::vector<Activity> rows = {
      row("W", "A", "2025-03-09T23:30:00+00:00", 1800),   // 9 March in UTC
      row("w", "a", "2025-03-09T08:00:00Z", 3600),        // unknown names count too
      row("W", "A", "2025-03-10T00:30:00+02:00", 7200),   // 9 March 22:30 UTC, though 10 March in its offset
      row("W", "A", "2025-03-09T22:00:00-03:30", 900),    // 10 March 01:30 UTC, though 9 March in its offset
      row("W", "A", "2025-03-09 nonsense", 3600),         // not RFC 3339: passed over
      row("W", "A", "2025-03-09T10:00:00Z", std::nullopt),
      row("W", "A", "2025-03-08T10:00:00Z", 3600),
  };
  // The first three rows make 1800 + 3600 + 7200 = 12600 s, or 3.5 h. The row without a duration
  // adds nothing, and the one at offset -03:30 is the 900 s found on the next day.
  EXPECT_DOUBLE_EQ(hours_worked_today(rows, 2025y / March / 9), 3.5);
  EXPECT_DOUBLE_EQ(hours_worked_today(rows, 2025y / March / 10), 0.25);
  EXPECT_DOUBLE_EQ(hours_worked_today({}, 2025y / March / 9), 0.0);
}

TEST(MonthlyShortfalls, OnlyIncludedCarriedOverAspectsYieldEntries) {
  config::WorkspaceConfig cfg;
  // The status must be the whole word but may have any case, unlike in the annual factor, where
  // "include" does not count. The aspect named "color" yields no entry although its status and
  // carryover would qualify it.
  cfg.workspaces["Work"] = {{"Plan", aspect(31, "Include", true)},   {"Upper", aspect(31, "INCLUDE", true)},
                            {"NoCarry", aspect(31, "include", false)}, {"Longer", aspect(31, "included", true)},
                            {"Other", aspect(31, "Exclude", true)},    {"Empty", aspect(31, "", true)},
                            {"color", aspect(31, "include", true)}};
  cfg.workspaces["Idle"] = {};
  // Plan gets 35856 + 3600 = 39456 s, or 10.96 h, because the monthly sum also takes the row whose
  // start cannot be parsed. The row of "work" is not added to "Work".
  const std::vector<Activity> rows = {
      row("Work", "Plan", "2025-05-02T08:00:00Z", 35856),   // 9.96 h
      row("Work", "Upper", "2025-05-02T08:00:00Z", 36360),  // 10.1 h
      row("work", "Plan", "2025-05-10T08:00:00Z", 3600),    // differs in case: counts only today
      row("Work", "Plan", "bad", 3600),                     // counts in the month, not today
  };
  // On day 10 of 31, a plan of 31 h has 10 h due. Plan is then at 10 - 10.96 = -0.96 until today
  // and at 31 - 10.96 = 20.04 for the month.
  const auto entries = monthly_shortfalls(rows, cfg, 2025y / May / 10);
  // The size is asserted fatally because the lines below index into the entries.
  ASSERT_EQ(entries.size(), 2u);
  const auto& plan = entries[0];
  EXPECT_EQ(plan.workspace, "Work");
  EXPECT_EQ(plan.aspect, "Plan");
  EXPECT_DOUBLE_EQ(plan.total_hours_worked, 10.96);
  EXPECT_DOUBLE_EQ(plan.planned_hours_monthly, 31);
  EXPECT_DOUBLE_EQ(plan.planned_until_today, 10);
  EXPECT_DOUBLE_EQ(plan.shortfall_until_today, -0.96);
  EXPECT_DOUBLE_EQ(plan.shortfall_full_month, 20.04);
  const auto& upper = entries[1];
  EXPECT_EQ(upper.aspect, "Upper");
  EXPECT_DOUBLE_EQ(upper.shortfall_until_today, -0.1);  // a surplus keeps its sign
  EXPECT_DOUBLE_EQ(upper.shortfall_full_month, 20.9);
  // Just the 3600 s of the lower-case "work" row start on 10 May, since today's hours are summed
  // without looking at the configuration.
  EXPECT_DOUBLE_EQ(hours_worked_today(rows, 2025y / May / 10), 1.0);
}

TEST(MonthlyShortfalls, TheWorkedExampleAndAnEmptyMonth) {
  config::WorkspaceConfig cfg;
  cfg.workspaces["W"] = {{"A", aspect(31, "include", true)}};
  // 35856 s are 9.96 h, leaving 0.04 h until today, which is cut to zero, and 31 - 9.96 = 21.04 h
  // for the month.
  auto entries = monthly_shortfalls({row("W", "A", "2025-05-02T08:00:00Z", 35856)}, cfg, 2025y / May / 10);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_DOUBLE_EQ(entries[0].planned_until_today, 10);
  EXPECT_EQ(entries[0].shortfall_until_today, 0.0);  // 0.04 is below the threshold
  EXPECT_DOUBLE_EQ(entries[0].shortfall_full_month, 21.04);

  // February of a leap year, nothing tracked: due = 29 / 29 × 3.
  cfg.workspaces["W"]["A"].hours = 29;
  // An aspect gets its entry even when no row names it, so an untracked month shows the whole plan
  // as missing.
  entries = monthly_shortfalls({}, cfg, 2024y / February / 3);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].total_hours_worked, 0.0);
  EXPECT_DOUBLE_EQ(entries[0].planned_until_today, 3);
  EXPECT_DOUBLE_EQ(entries[0].shortfall_until_today, 3);
  EXPECT_DOUBLE_EQ(entries[0].shortfall_full_month, 29);
}

TEST(MonthlyShortfalls, AnswerObjectsHaveTheirKeysInAscendingOrder) {
  // The entry is filled by position, so the values follow the struct's member order. Distinct
  // numbers reveal a mixed-up key: shortfall_full_month is 5 and is written before
  // shortfall_until_today, which is 4.
  const auto v = shortfall_answer({{"W", "A", 1, 2, 3, 4, 5}}, 0.5);
  EXPECT_EQ(json::write(v),
            R"({"shortfalls":[{"aspect":"A","planned_hours_monthly":2.0,"planned_until_today":3.0,)"
            R"("shortfall_full_month":5.0,"shortfall_until_today":4.0,"total_hours_worked":1.0,"workspace":"W"}],)"
            R"("worked_today":0.5})");
}

}  // namespace
}  // namespace halvo::dashboard
