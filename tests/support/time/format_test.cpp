#include "support/time/format.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/time/calendar.h"
#include "support/time/parse.h"
#include "testkit/test_instants.h"

namespace halvo::time {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

using test::utc;

TEST(FormatRfc3339, FractionDigits) {
  struct Case {
    std::uint32_t nanos;
    Fraction f;
    const char* z_form;
    const char* offset_form;
  } cases[] = {
      {0, Fraction::Auto, "2024-03-01T08:15:00Z", "2024-03-01T08:15:00+00:00"},
      {250'000'000, Fraction::Auto, "2024-03-01T08:15:00.250Z", "2024-03-01T08:15:00.250+00:00"},
      {123'456'000, Fraction::Auto, "2024-03-01T08:15:00.123456Z", "2024-03-01T08:15:00.123456+00:00"},
      {123'456'700, Fraction::Auto, "2024-03-01T08:15:00.123456700Z", "2024-03-01T08:15:00.123456700+00:00"},
      {1'000, Fraction::Auto, "2024-03-01T08:15:00.000001Z", "2024-03-01T08:15:00.000001+00:00"},
      {123'456'789, Fraction::None, "2024-03-01T08:15:00Z", "2024-03-01T08:15:00+00:00"},
      {0, Fraction::Millis, "2024-03-01T08:15:00.000Z", "2024-03-01T08:15:00.000+00:00"},
      {123'456'789, Fraction::Millis, "2024-03-01T08:15:00.123Z", "2024-03-01T08:15:00.123+00:00"},
      {123'456'789, Fraction::Micros, "2024-03-01T08:15:00.123456Z", "2024-03-01T08:15:00.123456+00:00"},
      {5, Fraction::Nanos, "2024-03-01T08:15:00.000000005Z", "2024-03-01T08:15:00.000000005+00:00"},
  };
  for (const auto& c : cases) {
    const Instant t = utc(2024, 3, 1, 8, 15, 0, c.nanos);
    EXPECT_EQ(to_rfc3339_z(t, c.f), c.z_form);
    EXPECT_EQ(to_rfc3339(t, c.f), c.offset_form);
  }
}

TEST(FormatRfc3339, KeepsTheOffsetItWasReadIn) {
  auto start = parse_rfc3339("2024-05-01 23:30:00+02:00");
  ASSERT_THAT(start, IsOk());
  OffsetDateTime end{start->instant + std::chrono::minutes(45), start->offset_seconds};
  EXPECT_EQ(to_rfc3339(end), "2024-05-02T00:15:00+02:00");

  auto half = parse_rfc3339("2024-05-01T09:00:00.5+01:00");
  ASSERT_THAT(half, IsOk());
  EXPECT_EQ(to_rfc3339(OffsetDateTime{half->instant + std::chrono::minutes(1), half->offset_seconds}),
            "2024-05-01T09:01:00.500+01:00");

  auto zulu = parse_rfc3339("2024-05-01T09:00:00Z");
  EXPECT_EQ(to_rfc3339(*zulu), "2024-05-01T09:00:00+00:00");  // never Z
  EXPECT_EQ(to_rfc3339(OffsetDateTime{zulu->instant, -5 * 3600 - 1800}), "2024-05-01T03:30:00-05:30");
  EXPECT_EQ(to_rfc3339_z(parse_rfc3339("2024-01-15T08:30:00+01:00")->instant), "2024-01-15T07:30:00Z");
}

TEST(FormatRfc3339, RoundTripsThroughTheReader) {
  const char* texts[] = {"2024-01-15T07:30:00.120Z", "2024-01-15T07:30:00.000001Z", "1970-01-01T00:00:00Z",
                         "2262-04-11T23:47:16.854775807Z", "1677-09-21T00:12:43.145224192Z"};
  for (const char* text : texts) {
    auto t = parse_rfc3339(text);
    ASSERT_THAT(t, IsOk()) << text;
    EXPECT_EQ(to_rfc3339_z(t->instant), text);
  }
}

// The writers of instants build the text from the count directly; the same
// text as writing the broken-down date and time field by field, over the
// supported years, their ends and the fraction forms, appended or returned.
TEST(FormatRfc3339, WritesWhatTheFieldsSay) {
  auto by_fields = [](Instant t, Fraction f, bool z) {
    const NaiveDateTime n = NaiveDateTime::from_utc(t);
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(n.date.year()),
                                  static_cast<unsigned>(n.date.month()), static_cast<unsigned>(n.date.day()),
                                  n.time.hour, n.time.minute, n.time.second);
    const std::uint32_t ns = n.time.nanosecond;
    if (f == Fraction::Millis || (f == Fraction::Auto && ns != 0 && ns % 1'000'000 == 0))
      out += fmt::format(".{:03}", ns / 1'000'000);
    else if (f == Fraction::Micros || (f == Fraction::Auto && ns != 0 && ns % 1'000 == 0))
      out += fmt::format(".{:06}", ns / 1'000);
    else if (f == Fraction::Nanos || (f == Fraction::Auto && ns != 0))
      out += fmt::format(".{:09}", ns);
    return out + (z ? "Z" : "+00:00");
  };
  std::vector<Instant> instants{kFirstSupportedInstant, kLastSupportedInstant, utc(1969, 12, 31, 23, 59, 59, 999'999'999),
                                utc(1970, 1, 1, 0, 0, 0), utc(2000, 2, 29, 12, 0, 0, 1'000),
                                utc(1900, 2, 28, 23, 59, 59, 500'000'000), utc(2262, 4, 11, 23, 47, 16, 854'775'808)};
  // About every 37 days and 7 hours from year 0 on, with nanoseconds that take every fraction form.
  const std::uint32_t nanos[] = {0, 5, 120'000'000, 123'456'000, 999'999'999};
  Instant t = kFirstSupportedInstant + std::chrono::seconds(11);
  for (int i = 0; t < kLastSupportedInstant; ++i, t += std::chrono::hours(37 * 24 + 7) + std::chrono::seconds(13))
    instants.push_back(t + std::chrono::nanoseconds(nanos[i % 5]));
  for (Instant at : instants) {
    for (Fraction f : {Fraction::Auto, Fraction::None, Fraction::Millis, Fraction::Micros, Fraction::Nanos}) {
      ASSERT_EQ(to_rfc3339_z(at, f), by_fields(at, f, true));
      ASSERT_EQ(to_rfc3339(at, f), by_fields(at, f, false));
    }
    std::string appended = "x";
    append_rfc3339(appended, at);
    append_rfc3339_z(appended, at);
    ASSERT_EQ(appended, "x" + by_fields(at, Fraction::Auto, false) + by_fields(at, Fraction::Auto, true));
  }
  // Beyond the supported years the signed year form stays.
  EXPECT_EQ(to_rfc3339_z(kFirstSupportedInstant - std::chrono::seconds(1)), "-0001-12-31T23:59:59Z");
  EXPECT_EQ(to_rfc3339(kLastSupportedInstant + WideNanoseconds(1)), "+10000-01-01T00:00:00+00:00");
}

TEST(Format, Patterns) {
  const Instant t = utc(2024, 5, 1, 13, 7, 42, 5'000'000);
  EXPECT_EQ(format(t, "%Y-%m-%d %H:%M:%S"), "2024-05-01 13:07:42");
  EXPECT_EQ(format(t, "%Y-%m-%d %H:%M:%S UTC"), "2024-05-01 13:07:42 UTC");
  EXPECT_EQ(format(t, "%Y%m%d_%H%M%S"), "20240501_130742");
  EXPECT_EQ(format(t, "%Y-%m-%dT%H:%M:%S%.3fZ"), "2024-05-01T13:07:42.005Z");
  EXPECT_EQ(format(t, "%Y-%m"), "2024-05");
  EXPECT_EQ(format(t, "%a %A %b %B %j %u %w %e %I %p %%"), "Wed Wednesday May May 122 3 3  1 01 PM %");
  EXPECT_EQ(format(t, "%z %:z %s %.f %f"), "+0000 +00:00 1714568862 .005 005000000");
  EXPECT_EQ(format(Date{year{2024}, month{3}, day{7}}, "%d. %B"), "07. March");
  EXPECT_EQ(format(t, "%Q stays"), "%Q stays");
  EXPECT_EQ(display_utc(t), "2024-05-01 13:07:42.005 UTC");
  EXPECT_EQ(format_date(Date{year{2024}, month{3}, day{5}}), "2024-03-05");
  EXPECT_EQ(format_date(Date{year{12}, month{3}, day{5}}), "0012-03-05");
}

TEST(Format, UnixSecondsOverTheWholeRange) {
  EXPECT_EQ(format_unix_seconds(1714568862, "%Y-%m-%d %H:%M:%S"), "2024-05-01 13:07:42");
  EXPECT_EQ(format_unix_seconds(-1, "%Y-%m-%d %H:%M:%S"), "1969-12-31 23:59:59");
  EXPECT_EQ(format_unix_seconds(253402300800LL, "%Y-%m-%d"), "+10000-01-01");
  EXPECT_EQ(format_unix_seconds(8210298412799LL, "%Y-%m-%d %H:%M:%S"), "+262143-12-31 23:59:59");
  EXPECT_EQ(format_unix_seconds(8210298412800LL, "%Y"), std::nullopt);
  EXPECT_EQ(format_unix_seconds(std::numeric_limits<long long>::max(), "%Y"), std::nullopt);
}

}  // namespace
}  // namespace halvo::time
