/*
 * Pins down what the date, time and timestamp readers make of a text: the value for an accepted
 * one, the exact message for a refused one. Most tests walk a table and print the row's text when
 * a check fails. Accepted rows are compared with a value built by hand, refused rows with a reason
 * constant. The strict, default and lenient readers get similar texts, so the tables together show
 * where they differ. The last test covers the database's own timestamp forms.
 */
#include "support/time/parse.h"

#include <gtest/gtest.h>

#include "support/time/format.h"
#include "support/time/missing_day.h"
#include "testkit/result_matchers.h"
#include "testkit/test_instants.h"

namespace halvo::time {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// These messages are compared in full, so a change of wording in the readers has to be made here
// too. The database test and one pattern check spell the same messages out as literals and need
// the same change.
constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";
constexpr const char* kNotEnough = "input is not enough for unique date and time";
constexpr const char* kBadFormat = "bad or unsupported format string";
constexpr const char* kImpossible = "no possible date and time matching input";

// One row of a refusal table. Both pointers refer to string literals, so nothing is owned or
// freed.
struct Refused {
  const char* text;
  const char* reason;
};

// Besides the padded form, the day pattern takes a sign before the year and a year of fewer than
// four digits, so "0-01-01" is the year 0.
TEST(ParseDate, ReadsTheDayPattern) {
  struct Case {
    const char* text;
    Date want;
  } cases[] = {
      {"1990-05-17", Date{year{1990}, month{5}, day{17}}},
      {"2024-1-5", Date{year{2024}, month{1}, day{5}}},   // one-digit month and day
      {" 2024- 3- 5", Date{year{2024}, month{3}, day{5}}},  // blanks before numbers
      {"2024-02-29", Date{year{2024}, month{2}, day{29}}},
      {"+2024-01-01", Date{year{2024}, month{1}, day{1}}},
      {"0-01-01", Date{year{0}, month{1}, day{1}}},
  };
  for (const auto& c : cases) {
    auto d = parse_date(c.text);
    // The next line dereferences the result, so a refused text has to end the test here; the rows
    // after it are then not run.
    ASSERT_THAT(d, IsOk()) << c.text;
    EXPECT_EQ(*d, c.want) << c.text;
  }
}

// The reason depends on where reading stops. "17.05.1990" reads 17 as the year and then meets a
// dot instead of a hyphen, which is an invalid character. In "2024-05-011" the day takes two
// digits and the last 1 is left over as trailing input. "1990-02-30" has numbers that are each in
// range, but no such date exists. Blanks are accepted before a number, yet one after the day is
// trailing input.
TEST(ParseDate, RefusesWithTheReason) {
  const Refused cases[] = {
      {"", kTooShort},
      {"2024-05", kTooShort},
      {"2024-05-", kTooShort},
      {"17.05.1990", kInvalid},
      {"1990/05/17", kInvalid},
      {"abcd-01-01", kInvalid},
      {"12345-01-01", kInvalid},  // four digits at most without a sign
      {"1990-02-30", kOutOfRange},
      {"2023-02-29", kOutOfRange},
      {"1990-13-01", kOutOfRange},
      {"1990-00-10", kOutOfRange},
      {"1990-01-32", kOutOfRange},
      {"1990-05-17T00:00:00", kTooLong},
      {"1990-05-17 ", kTooLong},
      {"2024-05-011", kTooLong},
  };
  for (const auto& c : cases) {
    auto d = parse_date(c.text);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().text(), c.reason) << c.text;
  }
}

// With fixed widths, "2024-3-05" has a hyphen where the month's second digit is due, so it is
// invalid, while "2024-03-0" simply ends too early.
TEST(ParseDate, StrictFormNeedsAllDigits) {
  // The parentheses around the expected date are needed: the preprocessor would otherwise split
  // the macro's arguments at the commas inside the braces.
  EXPECT_EQ(*parse_date_strict("2024-03-05"), (Date{year{2024}, month{3}, day{5}}));
  EXPECT_EQ(parse_date_strict("2024-3-05").error().text(), kInvalid);
  EXPECT_EQ(parse_date_strict("2024-03-0").error().text(), kTooShort);
  EXPECT_EQ(parse_date_strict("2024-02-30").error().text(), kOutOfRange);
  EXPECT_EQ(parse_date_strict("2024-03-05x").error().text(), kTooLong);
}

TEST(ParseTime, StrictFormNeedsAllDigits) {
  EXPECT_EQ(*parse_time_strict("09:05"), (TimeOfDay{9, 5}));
  // The default reader takes a one-digit hour; here the colon stands where the second digit is
  // due.
  EXPECT_EQ(parse_time_strict("9:05").error().text(), kInvalid);
  EXPECT_EQ(parse_time_strict("09:5").error().text(), kTooShort);
  EXPECT_EQ(parse_time_strict("24:00").error().text(), kOutOfRange);
  EXPECT_EQ(parse_time_strict("09:05:00").error().text(), kTooLong);
}

TEST(ParseTime, ReadsHoursAndMinutes) {
  EXPECT_EQ(*parse_time("09:00"), (TimeOfDay{9, 0}));
  // A single digit is the number itself, not a tens digit: "9:5" is 09:05, not 09:50.
  EXPECT_EQ(*parse_time("9:5"), (TimeOfDay{9, 5}));
  EXPECT_EQ(*parse_time("23:59"), (TimeOfDay{23, 59}));
  // Writing pads what reading let through, so a one-digit hour comes back with two digits.
  EXPECT_EQ(format_time_hm(*parse_time("9:00")), "09:00");

  const Refused cases[] = {
      {"", kTooShort}, {"09", kTooShort},      {"09:", kTooShort},   {"9.00", kInvalid},
      {"ab:cd", kInvalid}, {"24:00", kOutOfRange}, {"10:60", kOutOfRange}, {"09:00:00", kTooLong},
      {"10:00 ", kTooLong},
  };
  for (const auto& c : cases) {
    auto t = parse_time(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().text(), c.reason) << c.text;
  }
}

// Patterns given by the caller. The refusals separate a text that does not settle a date, a
// pattern that cannot be used, and fields that contradict each other.
TEST(ParsePattern, OtherPatterns) {
  auto dt = parse_naive_datetime("2024-05-01 13:07:42", "%Y-%m-%d %H:%M:%S");
  ASSERT_THAT(dt, IsOk());
  EXPECT_EQ(dt->time, (TimeOfDay{13, 7, 42}));
  auto frac = parse_naive_datetime("2024-05-01T13:07:42.25", "%Y-%m-%dT%H:%M:%S%.f");
  ASSERT_THAT(frac, IsOk());
  // The digits after the point are a fraction of a second, so .25 is 250,000,000 nanoseconds and
  // not 25.
  EXPECT_EQ(frac->time.nanosecond, 250'000'000u);

  // Year and month are read without fault, but they leave the day open.
  EXPECT_EQ(parse_date("2024-05", "%Y-%m").error().text(), kNotEnough);
  EXPECT_EQ(parse_date("2024-05-01", "%Y-%m-%Q").error().text(), kBadFormat);
  // A percent sign at the very end has no letter after it, so the pattern itself is refused
  // although the date before it matches.
  EXPECT_EQ(parse_date("2024-05-01", "%Y-%m-%d%").error().text(), kBadFormat);
  // Day 60 of 2024 is 31 days of January plus 29 of February. The next check asks for day 366 of
  // 2023, which has only 365.
  EXPECT_EQ(parse_date("2024-060", "%Y-%j").value(), (Date{year{2024}, month{2}, day{29}}));
  EXPECT_EQ(parse_date("2023-366", "%Y-%j").error().text(), kOutOfRange);
  // The year is given twice with different values, so no date can satisfy both.
  EXPECT_EQ(parse_date("2024-05-01 2023", "%Y-%m-%d %Y").error().text(), "no possible date and time matching input");
}

using test::utc;

// The instant is the local time minus the offset: 23:30 at +02:00 is 21:30 UTC, and 09:00 at
// -05:30 is 14:30 UTC. Digits past the ninth of a fraction are dropped. One row uses the Unicode
// minus sign U+2212; its literal is split so that the digits of "01:00" are not taken into the hex
// escape before them.
TEST(ParseRfc3339, StrictAcceptsTheStandardForms) {
  struct Case {
    const char* text;
    Instant want;
    int offset;
  } cases[] = {
      {"2024-05-01T09:00:00Z", utc(2024, 5, 1, 9, 0, 0), 0},
      {"2024-05-01t09:00:00z", utc(2024, 5, 1, 9, 0, 0), 0},
      {"2024-05-01 23:30:00+02:00", utc(2024, 5, 1, 21, 30, 0), 7200},
      {"2024-05-01T09:00:00.5+01:00", utc(2024, 5, 1, 8, 0, 0, 500'000'000), 3600},
      {"2024-05-01T09:00:00.123456789123Z", utc(2024, 5, 1, 9, 0, 0, 123'456'789), 0},
      {"2024-05-01T09:00:00-05:30", utc(2024, 5, 1, 14, 30, 0), -19800},
      {"2024-05-01T09:00:00\xE2\x88\x92" "01:00", utc(2024, 5, 1, 10, 0, 0), -3600},
      {"2024-05-01T09:00:00+23:59", utc(2024, 5, 1, 9, 0, 0) - std::chrono::minutes(23 * 60 + 59), 86340},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_THAT(t, IsOk()) << c.text;
    EXPECT_EQ(t->instant, c.want) << c.text;
    // The instant alone would not show that the offset was kept. It is in seconds and signed, so
    // +23:59 is 23 * 3600 + 59 * 60 = 86340.
    EXPECT_EQ(t->offset_seconds, c.offset) << c.text;
  }
}

// Several of these texts differ from an accepted one in a single point: a blank before the offset,
// an offset without its colon, a one-digit month. Second 61 is out of range, while 60 is read as a
// leap second in a test further down.
TEST(ParseRfc3339, StrictRefusesWithTheReason) {
  const Refused cases[] = {
      {"", kTooShort},
      {"2024-01-15", kTooShort},
      {"2024-05-01T09:00:00", kTooShort},  // no offset
      {"2024-05-01T09:00:00+01", kTooShort},
      {"2024-05-01T09:00", kTooShort},
      {"2024-05-01T09:00:00.", kTooShort},
      {"2024-05-01T09:00:00Z ", kTooLong},
      {"2024-05-01T09:00:00+01:00x", kTooLong},
      {"2024-05-01X09:00:00Z", kInvalid},
      {"2024/05/01T09:00:00Z", kInvalid},
      {"2024-5-01T09:00:00Z", kInvalid},
      {"2024-05-01T09:00:00.Z", kInvalid},
      {"2024-05-01T09:00:00+0100", kInvalid},
      {"2024-05-01T09:00:00 +01:00", kInvalid},
      {"2024-05-01T09:00:00UTC", kInvalid},
      {"2024-05-01T09:00:00a", kInvalid},
      {"2024-13-01T09:00:00Z", kOutOfRange},
      {"2024-05-32T09:00:00Z", kOutOfRange},
      {"2024-02-30T09:00:00Z", kOutOfRange},
      {"2024-05-01T24:00:00Z", kOutOfRange},
      {"2024-05-01T09:60:00Z", kOutOfRange},
      {"2024-05-01T09:00:61Z", kOutOfRange},
      {"2024-05-01T09:00:00+24:00", kOutOfRange},
      {"2024-05-01T09:00:00+01:60", kOutOfRange},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().text(), c.reason) << c.text;
  }
}

TEST(ParseRfc3339, ADayTheMonthLacksIsReportedAsTheReaderAsks) {
  // Only a day its month lacks changes its reason; fields beyond their range stay out of range.
  struct Case {
    std::string_view text;
    std::string_view by_default, impossible;
  };
  const Case cases[] = {
      {"2024-02-30T00:00:00Z", kOutOfRange, kImpossible},
      {"2023-02-29T10:00:00+01:00", kOutOfRange, kImpossible},
      {"2024-04-31T10:00:00-05:00", kOutOfRange, kImpossible},
      {"2024-13-01T09:00:00Z", kOutOfRange, kOutOfRange},
      {"2024-05-32T09:00:00Z", kOutOfRange, kOutOfRange},
      {"2024-02-30T24:00:00Z", kOutOfRange, kOutOfRange},
      {"2024-02-30T09:00:00", kTooShort, kTooShort},
  };
  for (const auto& c : cases) {
    // Both readers get the same text, so a row shows directly whether the reason differs.
    // "2024-02-30T24:00:00Z" has two faults, and the hour beyond its range decides. Without an
    // offset the text is too short for either reader, whatever its day.
    auto plain = parse_rfc3339(c.text);
    auto told = parse_rfc3339_telling_missing_days(c.text);
    ASSERT_FALSE(plain) << c.text;
    ASSERT_FALSE(told) << c.text;
    EXPECT_EQ(plain.error().text(), c.by_default) << c.text;
    EXPECT_EQ(told.error().text(), c.impossible) << c.text;
  }
  // A 29 February that does exist must still be accepted by the reader that reports missing days.
  auto leap = parse_rfc3339_telling_missing_days("2024-02-29T10:00:00+01:00");
  ASSERT_THAT(leap, IsOk());
  EXPECT_EQ(leap->offset_seconds, 3600);
}

TEST(ParseRfc3339, LeapSecondRunsIntoTheNextMinute) {
  auto t = parse_rfc3339("2016-12-31T23:59:60Z");
  ASSERT_THAT(t, IsOk());
  // Second 60 counts as one second after 59, and the carry here runs through minute, hour, day,
  // month and year.
  EXPECT_EQ(t->instant, utc(2017, 1, 1, 0, 0, 0));
}

// The lenient reader also takes one-digit fields, blanks before numbers, "UTC" in either case, an
// offset with a blank or nothing in place of its colon, and blanks at the end.
TEST(ParseRfc3339, LenientForms) {
  struct Case {
    const char* text;
    Instant want;
  } cases[] = {
      {"2024-01-15T07:30:00Z", utc(2024, 1, 15, 7, 30, 0)},
      {"2024-01-15 07:30:00z", utc(2024, 1, 15, 7, 30, 0)},
      {"2024-01-15t07:30:00UTC", utc(2024, 1, 15, 7, 30, 0)},
      {"2024-01-15T07:30:00 utc", utc(2024, 1, 15, 7, 30, 0)},
      {"2024-1-5T7:3:0Z", utc(2024, 1, 5, 7, 3, 0)},
      {"2012-  12-12T12:  12:12Z", utc(2012, 12, 12, 12, 12, 12)},
      {"2024-01-15T10:11:12+02:00", utc(2024, 1, 15, 8, 11, 12)},
      {"2024-01-15T10:11:12+0200", utc(2024, 1, 15, 8, 11, 12)},
      {"2024-01-15T10:11:12 +02 00", utc(2024, 1, 15, 8, 11, 12)},
      {"2024-01-15T07:30:00.120Z  ", utc(2024, 1, 15, 7, 30, 0, 120'000'000)},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339_lenient(c.text);
    ASSERT_THAT(t, IsOk()) << c.text;
    EXPECT_EQ(t->instant, c.want) << c.text;
  }
  // Leniency has limits: a zone is still required, an offset needs its minutes, and "U" alone is
  // not a zone. Blanks after the zone may end the text, but an x behind them is trailing input.
  const Refused refused[] = {
      {"", kTooShort},
      {"2024-01-15", kTooShort},
      {"2024-01-15T07:30:00", kTooShort},
      {"2024-01-15T07:30:00+02", kTooShort},
      {"2024-01-15T07:30:00Z x", kTooLong},
      {"2024-01-15T07:30:00U", kInvalid},
      {"2024-01-15X07:30:00Z", kInvalid},
      {"2024-02-30T07:30:00Z", kOutOfRange},
      {"2024-01-15T07:30:00+24:00", kOutOfRange},
      {"2024-01-15T07:30:00+99:00", kOutOfRange},
  };
  for (const auto& c : refused) {
    auto t = parse_rfc3339_lenient(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().text(), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace halvo::time

namespace halvo::time {
namespace {

// Here an offset may be hours alone, or go on to minutes and seconds, which the RFC 3339 readers
// above do not take in the hours-only form.
TEST(ParseDbText, TimestampsAsTheDatabaseWritesThem) {
  using std::chrono::day;
  using std::chrono::month;
  using std::chrono::year;
  const Instant nine = NaiveDateTime{Date{year{2024}, month{5}, day{1}}, TimeOfDay{9, 0}}.as_utc();
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 09:00:00+00")->instant, nine);
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 11:00:00+02")->instant, nine);
  // 14:30:00.5 minus 5 h 30 min is 09:00:00.5, hence the 500 milliseconds on top.
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 14:30:00.5+05:30")->instant, nine + std::chrono::milliseconds(500));
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 08:00:00-01:00:00")->offset_seconds, -3600);
  EXPECT_EQ(parse_db_timestamptz("2024-05-01T09:00:00+00")->instant, nine);
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 09:00:00").error().text(), "premature end of input");
  // An infinite timestamp and a year BC are refused as out of range rather than mapped to some
  // boundary instant.
  EXPECT_EQ(parse_db_timestamptz("infinity").error().text(), "input is out of range");
  EXPECT_EQ(parse_db_timestamptz("0044-03-15 12:00:00+00 BC").error().text(), "input is out of range");
  // After "+00" the offset could still go on, so the x is an invalid character; after "+00:00:00"
  // it is complete, and the x on the next line is trailing input.
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 09:00:00+00x").error().text(), "input contains invalid characters");
  EXPECT_EQ(parse_db_timestamptz("2024-05-01 09:00:00+00:00:00x").error().text(), "trailing input");

  auto naive = parse_db_timestamp("2024-05-01 14:00:00.123456");
  ASSERT_THAT(naive, IsOk());
  // Six fraction digits are microseconds, so the nanosecond field ends in three zeros.
  EXPECT_EQ(naive->time, (TimeOfDay{14, 0, 0, 123'456'000}));
  // An offset is refused here instead of being ignored, since dropping it would silently change
  // which instant is meant.
  EXPECT_EQ(parse_db_timestamp("2024-05-01 14:00:00+00").error().text(), "trailing input");
}

}  // namespace
}  // namespace halvo::time
