// The step streak over stored days, with freeze days, rest mode and the birthday.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "config/birthdate.h"
#include "domains/health/oura/history/step_streak.h"
#include "history_fixture.h"
#include "support/time/format.h"
#include "testkit/pg.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using namespace std::chrono;

// Drives the step streak through rows in the test database and compares the command's JSON text
// exactly. Days are stored by their distance from today, which is taken from the fixture's clock,
// so the expectations don't depend on a calendar date. The command can write as well as read: on
// the birthday it may add a row to freeze_days, so that table is emptied before each test and its
// rows are counted. One test repeats the same days in a second database behind a relay to count
// round trips. The last two check the rest mode and birthday rules as plain functions.
class StepStreak : public OuraHistoryTest {
 protected:
  void SetUp() override {
    OuraHistoryTest::SetUp();
    // A skip in the base SetUp only leaves that function, so without this return the lines below
    // would still run.
    if (IsSkipped()) return;
    test::truncate_tables(rest_->database_url(), {"freeze_days"});
    today_ = time::today_local(clock_);
  }
  // A calendar date has no day arithmetic, so the subtraction goes through sys_days and crosses
  // month and year ends correctly: one day back from 1 March is 28 or 29 February.
  std::string day(int back) const { return time::format_date(time::Date{sys_days(today_) - days(back)}); }
  // A stored day `back` days ago; steps < 0 stores no steps member.
  void store(int back, int steps, bool finalized, const std::string& rest_mode = "NULL") {
    const std::string activity = steps < 0 ? "{}" : fmt::format(R"({{"steps": {}}})", steps);
    // rest_mode is spliced in without quotes, so the default becomes SQL NULL and a caller passing
    // JSON must bring its own single quotes.
    exec(fmt::format("INSERT INTO oura_data (date, activity, day_finalized, rest_mode) VALUES ('{}', '{}', {}, {})",
                     day(back), activity, finalized, rest_mode));
  }
  void birthday_today() {
    ASSERT_TRUE(config::save_birthdate(fmt::format("1990-{}", day(0).substr(5))));
  }
  // A failure becomes text too, so one EXPECT_EQ covers both outcomes and prints the cause.
  std::string streak() {
    auto r = commands_.invoke("get_step_streak");
    return r ? *r : "error: " + r.error().text();
  }
  std::string freeze_rows() { return sql("SELECT count(*) FROM freeze_days"); }

  time::Date today_;
};

TEST_F(StepStreak, GoalReachedOnFinalDaysOnly) {
  EXPECT_EQ(streak(), R"({"streak_count":0,"is_birthday_today":false})");
  // Today is not final, so its 12000 steps neither count nor end the streak. Yesterday's 10000
  // reach the goal exactly and count, 9999 end the run, and the 15000 behind them are never added:
  // 1.
  store(0, 12000, false);
  store(1, 10000, true);
  store(2, 9999, true);
  store(3, 15000, true);
  EXPECT_EQ(streak(), R"({"streak_count":1,"is_birthday_today":false})");
  EXPECT_EQ(freeze_rows(), "0");
}

TEST_F(StepStreak, FrozenDaysAndOpenRestModeNeitherCountNorEnd) {
  store(0, 10000, true);
  store(1, 0, true);
  exec(fmt::format("INSERT INTO freeze_days (date, source, reason) VALUES ('{}', 'manual', 'ill')", day(1)));
  // The period begins a day before the row that holds it and has no end, so one stored rest mode
  // has to cover days other than its own row's.
  store(2, 500, true, fmt::format(R"('{{"start_day":"{}","end_day":null}}')", day(3)));
  store(3, -1, true);
  // Days 4 and 5 are the first outside the rest mode and give the 2; the 100 steps of day 6 end
  // the run.
  store(4, 10000, true);
  store(5, 20000, true);
  store(6, 100, true);
  // The open rest mode runs from three days ago through today, so today is skipped too.
  EXPECT_EQ(streak(), R"({"streak_count":2,"is_birthday_today":false})");
}

TEST_F(StepStreak, BirthdayFreezesTodayOnce) {
  birthday_today();
  store(0, 3000, false);
  store(1, 10000, true);
  EXPECT_EQ(streak(), R"({"streak_count":1,"is_birthday_today":true})");
  // The second call meets the freeze row written by the first and must neither fail nor add
  // another.
  EXPECT_EQ(streak(), R"({"streak_count":1,"is_birthday_today":true})");
  EXPECT_EQ(freeze_rows(), "1");
  EXPECT_EQ(sql("SELECT date::text || ' ' || source || ' ' || reason FROM freeze_days"), day(0) + " auto birthday");
  // This reads the row that the streak command wrote, so it has to come after streak().
  auto info = commands_.invoke("get_today_freeze_info");
  ASSERT_THAT(info, IsOk());
  EXPECT_EQ(*info, R"({"is_auto_freeze":true,"is_manual_freeze":false,"reason":"birthday"})");
}

TEST_F(StepStreak, BirthdayWithTheGoalReachedOrAManualFreezeWritesNothing) {
  birthday_today();
  store(0, 10000, true);
  EXPECT_EQ(streak(), R"({"streak_count":1,"is_birthday_today":true})");
  EXPECT_EQ(freeze_rows(), "0");
  // With the stored days gone the reached goal no longer prevents the automatic freeze; only the
  // manual row inserted next does.
  exec("DELETE FROM oura_data");
  exec(fmt::format("INSERT INTO freeze_days (date, source, reason) VALUES ('{}', 'manual', NULL)", day(0)));
  EXPECT_EQ(streak(), R"({"streak_count":0,"is_birthday_today":true})");
  EXPECT_EQ(freeze_rows(), "1");
  auto info = commands_.invoke("get_today_freeze_info");
  ASSERT_THAT(info, IsOk());
  EXPECT_EQ(*info, R"({"is_auto_freeze":false,"is_manual_freeze":true,"reason":null})");
}

TEST_F(StepStreak, NoFreezeRowsAndUnreadableSteps) {
  auto info = commands_.invoke("get_today_freeze_info");
  ASSERT_THAT(info, IsOk());
  EXPECT_EQ(*info, R"({"is_auto_freeze":false,"is_manual_freeze":false,"reason":null})");
  // 1.5 is valid JSON but no whole number of steps. The command answers an error instead of
  // treating the day as one without steps.
  exec(fmt::format(R"(INSERT INTO oura_data (date, activity, day_finalized) VALUES ('{}', '{{"steps": 1.5}}', true))",
                   day(1)));
  EXPECT_TRUE(streak().starts_with("error: Database query failed: ")) << streak();
}

// The streak over a relay that counts round trips, on a database of the test's own: its two
// reads go out at once, on the birthday behind one round trip of today's steps and freeze rows
// (the freeze's insert going out with the reads); the answers and the freeze rows are those
// the command gives on the plain pool. Without the table every read fails: the streak rows'
// error is the answer.
TEST_F(StepStreak, TheReadsGoOutTogether) {
  halvo::test::ScratchDatabase scratch;
  halvo::test::RelayedPg relayed(scratch.url());
  auto pool = db::Pool::connect_url(relayed.url());
  ASSERT_THAT(pool, IsOk());
  // get_step_streak takes its connections from this cell, so its queries pass the relay while
  // commands_ stays on the plain pool.
  db::PoolCell cell;
  ASSERT_TRUE(cell.install(*pool));
  auto both = [&](const std::string& statement) {
    exec(statement);
    test::exec_sql(scratch.url(), statement);
  };
  auto relayed_streak = [&] {
    // Counting restarts before each call, so the setup and earlier cases don't add to the figure.
    relayed.relay().reset_counts();
    auto r = get_step_streak(today_, cell);
    return std::pair{r ? *r : "error: " + r.error().text(), relayed.relay().counts().round_trips};
  };
  auto freeze_rows_there = [&] {
    return test::query_value(scratch.url(), "SELECT count(*) FROM freeze_days").value_or("<null>");
  };
  const std::string rest_mode = fmt::format(R"('{{"start_day":"{0}","end_day":"{0}"}}')", day(2));
  // Two days count, 12000 and 10000; the unfinished today and the one-day rest mode between them
  // are passed over.
  both(fmt::format("INSERT INTO oura_data (date, activity, day_finalized, rest_mode) VALUES "
                   "('{}', '{{\"steps\": 3000}}', false, NULL), ('{}', '{{\"steps\": 12000}}', true, NULL), "
                   "('{}', '{{\"steps\": 100}}', true, {}), ('{}', '{{\"steps\": 10000}}', true, NULL)",
                   day(0), day(1), day(2), rest_mode, day(3)));
  struct Case {
    std::string name;
    bool birthday;
    std::uint64_t round_trips;
  };
  // The order matters: the third case relies on the freeze rows that the second one left in both
  // databases.
  const std::vector<Case> cases{
      {"an ordinary day", false, 1},
      {"the birthday, frozen now", true, 2},
      {"the birthday, frozen already", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.birthday) birthday_today();
    // The plain call and the relayed call each write to their own database, so in the second case
    // both find today not yet frozen.
    const std::string expected = streak();
    const auto [answer, round_trips] = relayed_streak();
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(round_trips, c.round_trips);
    EXPECT_EQ(freeze_rows_there(), freeze_rows());
  }
  EXPECT_EQ(freeze_rows(), "1");

  // Without the table: on the birthday the first of today's reads fails (its text alone),
  // on another day the streak rows' read, before the rest modes'.
  test::exec_sql(scratch.url(), "DROP TABLE oura_data CASCADE");
  // One round trip shows that the streak's own reads are not sent once today's read has failed.
  const auto [birthday_gone, birthday_trips] = relayed_streak();
  const std::string no_table = "error returned from database: relation \"public.oura_data\" does not exist";
  EXPECT_EQ(birthday_gone, "error: error returned from database: relation \"oura_data\" does not exist");
  EXPECT_EQ(birthday_trips, 1u);
  // Forty days back is always another month and day than today. 1990 has no 29 February, so in
  // that case the day before it is used.
  const std::string other_day = day(40).substr(5) == "02-29" ? day(41) : day(40);
  ASSERT_TRUE(config::save_birthdate("1990-" + other_day.substr(5)));
  const auto [gone, trips] = relayed_streak();
  EXPECT_EQ(gone, "error: Database query failed: " + no_table);
  EXPECT_EQ(trips, 1u);
}

TEST(RestModeCover, BoundsAndOpenEnds) {
  const time::Date today = year(2025) / 3 / 10;
  // The day asked about lies before today, so a period can end before it, on it or after it.
  const time::Date d = year(2025) / 3 / 5;
  struct Case {
    const char* value;
    bool covers;
  } cases[] = {
      {R"({"start_day":"2025-03-01","end_day":"2025-03-05"})", true},
      {R"({"start_day":"2025-03-06","end_day":"2025-03-09"})", false},
      {R"({"start_day":"2025-03-01","end_day":"NULL"})", true},
      {R"({"start_day":"2025-03-01","end_day":null})", true},
      {R"({"start_day":"2025-03-01"})", true},
      {R"({"start_day":"2025-03-06"})", false},
      {R"({"start_day":"junk","end_day":"2025-03-05"})", true},
      {R"({"start_day":"2025-03-01","end_day":"junk"})", false},
      {R"({"start_day":null,"end_day":"2025-03-09"})", false},
      {R"({"start_day":"2025-03-01","end_day":7})", false},
      {R"("2025-03-01")", false},
  };
  // The end day is inclusive, and a missing, null or "NULL" end leaves the period open. An
  // unreadable start still covers the day, while an unreadable or numeric end does not.
  for (const auto& c : cases) EXPECT_EQ(rest_mode_covers(json::Value::parse(c.value), d, today), c.covers) << c.value;
  // An open period reaches only to today: 11 March is not covered when today is 10 March.
  EXPECT_FALSE(rest_mode_covers(json::Value::parse(R"({"start_day":"2025-03-01","end_day":"NULL"})"),
                                year(2025) / 3 / 11, today));
}

TEST(Birthday, LeapDayOnlyInLeapYears) {
  const std::optional<time::Date> leap = year(1992) / 2 / 29;
  EXPECT_TRUE(is_birthday_on(leap, year(2024) / 2 / 29));
  // In a common year the leap day birthday is not moved to 1 March.
  EXPECT_FALSE(is_birthday_on(leap, year(2025) / 3 / 1));
  EXPECT_FALSE(is_birthday_on(std::nullopt, year(2025) / 3 / 1));
}

}  // namespace
}  // namespace halvo::oura
