// The journal streak over rows already read: the lookup of complete dates
// beside a walk over every row for every day, on the same rows.
#include <gtest/gtest.h>

#include "domains/productivity/lumen_day/core/journal_service.h"
#include "support/time/calendar.h"
#include "testkit/test_instants.h"

namespace halvo::lumen_day {
namespace {

using halvo::test::ymd;

// Each day walked back looks through all rows for a complete one of that date.
std::uint64_t streak_by_scanning(const std::vector<JournalEntry>& rows, time::Date today) {
  std::uint64_t count = 0;
  for (long long k = 0; k < 365; ++k) {
    const auto day = time::add_days(today, -k);
    bool complete = false;
    for (const auto& row : rows) complete = complete || (row.date == day && is_complete(row));
    if (!complete) break;
    ++count;
  }
  return count;
}

JournalEntry entry(time::Date date, bool complete) {
  JournalEntry e;
  e.date = date;
  if (complete) {
    e.gratitude_items = {"x"};
    e.would_be_great_if = e.daily_affirmation = e.good_deed = e.learned_today = e.amazing_things = "";
  }
  return e;
}

TEST(JournalStreak, CountsTheCompleteDaysBackFromToday) {
  const auto today = ymd(2025, 3, 1);
  std::vector<JournalEntry> year;  // 400 complete days, newest first: capped at 365
  for (int k = 0; k < 400; ++k) year.push_back(entry(time::add_days(today, -k), true));
  struct Case {
    std::vector<JournalEntry> rows;
    std::uint64_t streak;
  };
  const std::vector<Case> cases{
      {{}, 0},
      {{entry(today, false)}, 0},
      {{entry(ymd(2025, 2, 28), true)}, 0},
      // Out of order, across the month's end, a second row of a date that is incomplete.
      {{entry(ymd(2025, 2, 27), true), entry(today, true), entry(ymd(2025, 2, 28), false), entry(ymd(2025, 2, 28), true)},
       3},
      {{entry(today, true), entry(ymd(2025, 2, 28), false), entry(ymd(2025, 2, 27), true)}, 1},
      {year, 365},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(journal_streak(c.rows, today), c.streak);
    EXPECT_EQ(journal_streak(c.rows, today), streak_by_scanning(c.rows, today));
  }
}

}  // namespace
}  // namespace halvo::lumen_day
