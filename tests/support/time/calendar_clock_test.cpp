#include <gtest/gtest.h>

#include "support/time/calendar.h"
#include "support/time/clock.h"
#include "support/time/format.h"
#include "support/time/parse.h"
#include "support/time/zone.h"
#include "testkit/result_matchers.h"
#include "testkit/test_instants.h"

namespace halvo::time {
namespace {

using test::ymd;

TEST(Calendar, DayArithmetic) {
  EXPECT_EQ(add_days(ymd(2024, 2, 28), 1), ymd(2024, 2, 29));
  EXPECT_EQ(add_days(ymd(2024, 3, 1), -1), ymd(2024, 2, 29));
  EXPECT_EQ(add_days(ymd(2024, 12, 31), 1), ymd(2025, 1, 1));
  EXPECT_EQ(days_between(ymd(2024, 1, 1), ymd(2025, 1, 1)), 366);
  EXPECT_EQ(days_between(ymd(2024, 3, 10), ymd(2024, 3, 1)), -9);
  EXPECT_EQ(add_months(ymd(2024, 1, 31), 1), ymd(2024, 2, 29));
  EXPECT_EQ(add_months(ymd(2024, 3, 15), -3), ymd(2023, 12, 15));
}

TEST(Calendar, WeekdaysAndMonths) {
  EXPECT_EQ(weekday(ymd(2024, 5, 1)), std::chrono::Wednesday);
  EXPECT_EQ(iso_weekday(ymd(2024, 5, 5)), 7u);
  EXPECT_TRUE(is_weekend(ymd(2024, 5, 4)));
  EXPECT_FALSE(is_weekend(ymd(2024, 5, 6)));
  EXPECT_EQ(monday_of_week(ymd(2024, 5, 5)), ymd(2024, 4, 29));  // a Sunday belongs to the week before
  EXPECT_EQ(monday_of_week(ymd(2024, 4, 29)), ymd(2024, 4, 29));
  EXPECT_EQ(days_in_month(2024, 2), 29u);
  EXPECT_EQ(days_in_month(2100, 2), 28u);
  EXPECT_EQ(days_in_year(2000), 366u);
  EXPECT_EQ(days_in_year(1900), 365u);
  EXPECT_EQ(day_of_year(ymd(2024, 12, 31)), 366u);
  EXPECT_EQ(first_of_month(ymd(2024, 2, 17)), ymd(2024, 2, 1));
  EXPECT_EQ(last_of_month(ymd(2024, 2, 17)), ymd(2024, 2, 29));
  EXPECT_EQ(month_name(3), "March");
  EXPECT_EQ(weekday_abbrev(std::chrono::Monday), "Mon");
}

TEST(Calendar, InstantsAndUnixTime) {
  const Instant t = at_utc(ymd(2025, 3, 9), TimeOfDay{23, 30});
  EXPECT_EQ(utc_date(t), ymd(2025, 3, 9));
  EXPECT_EQ(utc_time(t), (TimeOfDay{23, 30}));
  EXPECT_EQ(unix_seconds(from_unix_seconds(-1)), -1);
  EXPECT_EQ(unix_seconds(from_unix_millis(-1)), -1);  // floors toward the past
  EXPECT_EQ(unix_millis(start_of_day_utc(ymd(1970, 1, 2))), 86'400'000);
}

TEST(Zone, OffsetsFollowTheRules) {
  const Instant winter = at_utc(ymd(2024, 1, 15), TimeOfDay{12, 0});
  const Instant summer = at_utc(ymd(2024, 7, 15), TimeOfDay{12, 0});

  auto berlin = Zone::named("Europe/Berlin");
  ASSERT_THAT(berlin, IsOk());
  EXPECT_EQ(berlin->offset_at(winter), std::chrono::hours(1));
  EXPECT_EQ(berlin->offset_at(summer), std::chrono::hours(2));

  auto rule = Zone::posix("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_THAT(rule, IsOk());
  EXPECT_EQ(rule->offset_at(winter), std::chrono::hours(1));
  EXPECT_EQ(rule->offset_at(summer), std::chrono::hours(2));

  EXPECT_FALSE(Zone::named("Nowhere/Special"));
  EXPECT_EQ(Zone::fixed(std::chrono::minutes(-330)).name(), "-05:30");
  EXPECT_EQ(Zone::utc().offset_at(summer), std::chrono::seconds(0));
}

TEST(Zone, ReadsTzValues) {
  const Instant summer = at_utc(ymd(2024, 7, 15), TimeOfDay{12, 0});
  EXPECT_EQ(Zone::from_tz_value("America/New_York").offset_at(summer), std::chrono::hours(-4));
  EXPECT_EQ(Zone::from_tz_value(":Asia/Tokyo").offset_at(summer), std::chrono::hours(9));
  EXPECT_EQ(Zone::from_tz_value("/usr/share/zoneinfo/Europe/Berlin").name(), "Europe/Berlin");
  EXPECT_EQ(Zone::from_tz_value("EST5EDT,M3.2.0,M11.1.0").offset_at(summer), std::chrono::hours(-4));
  EXPECT_EQ(Zone::from_tz_value("").name(), "UTC");
  EXPECT_EQ(Zone::from_tz_value("not a zone at all").name(), "UTC");
}

TEST(Clock, LocalDateDiffersFromUtcAroundMidnight) {
  // 23:30 UTC on 9 March is already 10 March in Berlin and still 9 March in New York.
  TestClock clock(at_utc(ymd(2025, 3, 9), TimeOfDay{23, 30}), *Zone::named("Europe/Berlin"));
  EXPECT_EQ(today_utc(clock), ymd(2025, 3, 9));
  EXPECT_EQ(today_local(clock), ymd(2025, 3, 10));
  clock.set_zone(*Zone::named("America/New_York"));
  EXPECT_EQ(today_local(clock), ymd(2025, 3, 9));
  EXPECT_EQ(format(clock.local_zone().at(clock.now()), "%Y-%m-%d %H:%M %:z"), "2025-03-09 19:30 -04:00");
}

TEST(Clock, TestClockMovesOnlyWhenTold) {
  TestClock clock(from_unix_seconds(1000));
  const auto mono = clock.monotonic();
  EXPECT_EQ(clock.now(), from_unix_seconds(1000));
  clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(clock.now(), from_unix_seconds(1005));
  EXPECT_EQ(clock.monotonic() - mono, std::chrono::seconds(5));
  clock.set(from_unix_seconds(0));  // the wall clock may jump back, the monotonic one does not
  EXPECT_EQ(clock.now(), from_unix_seconds(0));
  EXPECT_EQ(clock.monotonic() - mono, std::chrono::seconds(5));
}

TEST(Clock, SystemClockIsNearTheRealTime) {
  const auto before = std::chrono::system_clock::now();
  const Instant now = system_clock().now();
  EXPECT_GE(now, std::chrono::time_point_cast<std::chrono::nanoseconds>(before));
  EXPECT_FALSE(system_clock().local_zone().name().empty());
}

}  // namespace
}  // namespace halvo::time

namespace halvo::time {
namespace {

TEST(Clock, SinceUnixEpoch) {
  EXPECT_EQ(*since_unix_epoch(from_unix_millis(1500)), std::chrono::milliseconds(1500));
  EXPECT_EQ(since_unix_epoch(from_unix_seconds(-1)).error().text(), "second time provided was later than self");
}

TEST(Clock, UnixMillisTextDropsTheSubMillisecondPart) {
  using namespace std::chrono_literals;
  const std::pair<Instant, const char*> cases[] = {
      {Instant(1700000000123456789ns), "1700000000123"},
      {Instant(1700000000999999999ns), "1700000000999"},
      {Instant(999999ns), "0"},
      {Instant(0ns), "0"},
  };
  for (const auto& [at, text] : cases) EXPECT_EQ(unix_millis_text(TestClock(at)), text) << text;
  EXPECT_EQ(unix_millis_text(TestClock(Instant(-1ns))).error().text(), "second time provided was later than self");
}

}  // namespace
}  // namespace halvo::time
