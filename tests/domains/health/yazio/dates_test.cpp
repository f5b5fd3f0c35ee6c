#include <gtest/gtest.h>

#include "domains/health/yazio/commands/yazio_dates.h"
#include "testkit/result_matchers.h"

namespace halvo::yazio {
namespace {

// Dates are written back as they were given, over the whole range the readers take.
TEST(YazioDates, ReadAndWriteBackOverTheWholeCalendar) {
  const time::TestClock clock{time::Instant(std::chrono::seconds(1705312800))};  // not asked: a date is given
  const struct {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {"2024-01-15", "2024-01-15"},
      {"0001-01-01", "0001-01-01"},
      {"2300-01-01", "2300-01-01"},
      {"9999-12-31", "9999-12-31"},
      {"2024-01-15T23:30:00-02:00", "2024-01-16"},
      {"2024-02-30", nullptr},
      {"15.01.2024", nullptr},
  };
  for (const auto& c : cases) {
    auto t = parse_yazio_date(std::string(c.in), clock);
    if (!c.out) {
      ASSERT_FALSE(t) << c.in;
      EXPECT_EQ(t.error().text(), std::string("Invalid date format: ") + c.in +
                               ". Expected RFC3339 (2024-01-15T00:00:00Z) or simple date (2024-01-15)");
      continue;
    }
    ASSERT_THAT(t, IsOk()) << c.in;
    EXPECT_EQ(format_yazio_date(*t), c.out) << c.in;
  }
  // A date of megabytes is named by its start.
  auto long_date = parse_yazio_date(std::string(1u << 20, '9'), clock);
  ASSERT_FALSE(long_date);
  EXPECT_EQ(long_date.error().text(), "Invalid date format: " + std::string(200, '9') +
                                   "\u2026. Expected RFC3339 (2024-01-15T00:00:00Z) or simple date (2024-01-15)");
}

}  // namespace
}  // namespace halvo::yazio
