// The years 0000 to 9999 through the readers and writers, with the nanoseconds kept; the
// bounds of the old 64-bit time line (1677-09-21, 2262-04-11) are nothing special any more.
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

using test::utc;

constexpr const char* kRangeOutOfRange = "input is out of range";
constexpr const char* kRangeInvalid = "input contains invalid characters";

TEST(TimeRange, BoundaryTextsReadAndWriteBack) {
  struct Case {
    const char* text;      // as read and as written back in its own offset
    Instant want;
    const char* zulu;      // the instant written in UTC
    const char* db;        // the database's form of the same value
  } cases[] = {
      {"0000-01-01T00:00:00+00:00", utc(0, 1, 1, 0, 0, 0), "0000-01-01T00:00:00Z", "0000-01-01 00:00:00+00"},
      {"0001-01-01T00:00:00+00:00", utc(1, 1, 1, 0, 0, 0), "0001-01-01T00:00:00Z", "0001-01-01 00:00:00+00"},
      {"1600-02-29T12:00:00+01:00", utc(1600, 2, 29, 11, 0, 0), "1600-02-29T11:00:00Z", "1600-02-29 12:00:00+01"},
      {"1677-09-21T00:12:43.145224191+00:00", utc(1677, 9, 21, 0, 12, 43, 145224191),
       "1677-09-21T00:12:43.145224191Z", "1677-09-21 00:12:43.145224191+00"},
      {"2262-04-12T00:00:00+00:00", utc(2262, 4, 12, 0, 0, 0), "2262-04-12T00:00:00Z", "2262-04-12 00:00:00+00"},
      {"2300-01-01T00:00:00+00:00", utc(2300, 1, 1, 0, 0, 0), "2300-01-01T00:00:00Z", "2300-01-01 00:00:00+00"},
      {"9999-12-31T23:59:59.999999999+00:00", utc(9999, 12, 31, 23, 59, 59, 999999999),
       "9999-12-31T23:59:59.999999999Z", "9999-12-31 23:59:59.999999999+00"},
      // The first minutes of the year 0 east of UTC lie before it in UTC.
      {"0000-01-01T00:30:00+01:00", utc(0, 1, 1, 0, 30, 0) - std::chrono::hours(1), "-0001-12-31T23:30:00Z",
       "0000-01-01 00:30:00+01"},
  };
  for (const auto& c : cases) {
    auto strict = parse_rfc3339(c.text);
    ASSERT_THAT(strict, IsOk()) << c.text;
    EXPECT_EQ(strict->instant, c.want) << c.text;
    EXPECT_EQ(to_rfc3339(*strict), c.text);
    EXPECT_EQ(to_rfc3339_z(strict->instant), c.zulu);
    auto lenient = parse_rfc3339_lenient(c.text);
    ASSERT_THAT(lenient, IsOk()) << c.text;
    EXPECT_EQ(lenient->instant, c.want) << c.text;
    auto db = parse_db_timestamptz(c.db);
    ASSERT_THAT(db, IsOk()) << c.db;
    EXPECT_EQ(db->instant, c.want) << c.db;
    // The UTC form reads back to the same instant where its year has four digits.
    if (c.zulu[0] != '-') {
      EXPECT_EQ(parse_rfc3339(c.zulu)->instant, c.want) << c.zulu;
    }
  }
}

TEST(TimeRange, YearsPast9999AndBeforeZeroAreRefused) {
  EXPECT_EQ(parse_rfc3339("10000-01-01T00:00:00Z").error().text(), kRangeInvalid);
  EXPECT_EQ(parse_rfc3339_lenient("+10000-01-01T00:00:00Z").error().text(), kRangeOutOfRange);
  EXPECT_EQ(parse_rfc3339_lenient("-0001-12-31T23:59:59Z").error().text(), kRangeOutOfRange);
  EXPECT_EQ(parse_db_timestamptz("10000-01-01 00:00:00+00").error().text(), kRangeOutOfRange);
  EXPECT_EQ(parse_db_timestamptz("294276-12-31 23:59:59.999999+00").error().text(), kRangeOutOfRange);
  EXPECT_TRUE(parse_db_timestamp("9999-12-31 23:59:59.999999"));
}

TEST(TimeRange, CalendarAndZonesAtTheEnds) {
  const Instant last = kLastSupportedInstant;
  EXPECT_EQ(last, utc(9999, 12, 31, 23, 59, 59, 999999999));
  EXPECT_EQ(kFirstSupportedInstant, utc(0, 1, 1, 0, 0, 0));
  EXPECT_TRUE(is_supported(last));
  EXPECT_FALSE(is_supported(last + std::chrono::nanoseconds(1)));
  EXPECT_FALSE(is_supported(kFirstSupportedInstant - std::chrono::nanoseconds(1)));

  EXPECT_EQ(unix_seconds(last), 253402300799);
  EXPECT_EQ(unix_millis(kFirstSupportedInstant), -62167219200000);
  EXPECT_EQ(from_unix_seconds(253402300799), utc(9999, 12, 31, 23, 59, 59));
  EXPECT_EQ(utc_date(last), test::ymd(9999, 12, 31));
  EXPECT_EQ(utc_time(last).nanosecond, 999999999u);
  EXPECT_EQ(format(last, "%F %T%.9f %j %a %s"), "9999-12-31 23:59:59.999999999 365 Fri 253402300799");
  EXPECT_EQ(display_utc(kFirstSupportedInstant), "0000-01-01 00:00:00 UTC");

  auto berlin = Zone::named("Europe/Berlin");
  ASSERT_THAT(berlin, IsOk());
  EXPECT_EQ(berlin->offset_at(utc(9999, 1, 15, 0, 0, 0)), std::chrono::hours(1));
  EXPECT_EQ(to_rfc3339(berlin->at(utc(2300, 1, 1, 0, 0, 0))), "2300-01-01T01:00:00+01:00");

  TestClock clock(utc(2300, 1, 1, 0, 0, 0));
  clock.advance(std::chrono::hours(24));
  EXPECT_EQ(today_utc(clock), test::ymd(2300, 1, 2));
}

// Durations kept in 64 bits stay checked when they are taken from the wide time line.
TEST(TimeRange, NarrowDurationsAreChecked) {
  EXPECT_EQ(since_unix_epoch(utc(2300, 1, 1, 0, 0, 0)).error().text(), "duration out of range");
  EXPECT_EQ(*since_unix_epoch(utc(2262, 4, 11, 23, 47, 16, 854775807)),
            std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(checked_nanoseconds(kLastSupportedInstant - kFirstSupportedInstant).error().text(), "duration out of range");
  EXPECT_EQ(*checked_nanoseconds(utc(2300, 1, 1, 0, 0, 1) - utc(2300, 1, 1, 0, 0, 0)), std::chrono::seconds(1));
}

}  // namespace
}  // namespace halvo::time
