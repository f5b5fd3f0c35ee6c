// The search for the first day with daily activity, window by window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using FirstDay = OuraHistoryTest;
using ::testing::StartsWith;

// The range splits into windows of 31 days counting both ends, each starting the day after the
// last one ended: 1 to 31 January, then 1 February to 3 March. The first gets the fake's empty
// list, so the search moves on.
TEST_F(FirstDay, StopsAtTheFirstWindowWithADay) {
  oura_.answer_data("daily_activity", "2025-02-01", R"({"day":"2025-02-10","steps":5})");
  auto r = commands_.invoke("find_first_available_day",
                            {{"startDate", "2025-01-01"}, {"endDate", "2025-03-03"}, {"token", oura_.token()}});
  ASSERT_THAT(r, IsOk());
  // The command answers with JSON text, so the date carries its quotes.
  EXPECT_EQ(*r, "\"2025-02-10\"");
  auto seen = oura_.server().requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].raw_query, "start_date=2025-01-01&end_date=2025-01-31");
  EXPECT_EQ(seen[1].raw_query, "start_date=2025-02-01&end_date=2025-03-03");
  EXPECT_EQ(seen[1].path, "/v2/usercollection/daily_activity");
}

TEST_F(FirstDay, EmptyFailedAndOddWindowsGiveNull) {
  // `requests` shows how far the search went. A refused window counts as empty and does not stop
  // it: the 366 days of 2024 make 12 windows, and all 12 are asked.
  struct Case {
    std::string start, end, token;
    std::size_t requests;
  } cases[] = {
      {"2025-03-02", "2025-03-01", "oura-test-token", 0},  // start after end
      {"2025-03-01", "2025-03-01", "oura-test-token", 1},
      {"2024-01-01", "2024-12-31", "wrong", 12},           // every window 401
  };
  for (const auto& c : cases) {
    // The log is shared by the cases, so without this the counts would add up.
    oura_.server().clear_requests();
    auto r =
        commands_.invoke("find_first_available_day", {{"startDate", c.start}, {"endDate", c.end}, {"token", c.token}});
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(*r, "null") << c.start;
    EXPECT_EQ(oura_.server().request_count(), c.requests) << c.start;
  }

  // A first element without a day makes the window empty, later elements unseen.
  oura_.server().clear_requests();
  oura_.answer_data("daily_activity", "2025-01-01", R"({"steps":1},{"day":"2025-01-05"})");
  // The second window's reply does not parse, and the command still succeeds with null instead of
  // reporting it.
  oura_.answer("daily_activity", "2025-02-01", "not json");
  auto r = commands_.invoke("find_first_available_day",
                            {{"startDate", "2025-01-01"}, {"endDate", "2025-03-03"}, {"token", oura_.token()}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "null");
  EXPECT_EQ(oura_.server().request_count(), 2u);

  auto bad = commands_.invoke("find_first_available_day",
                              {{"startDate", "2025-13-01"}, {"endDate", "2025-03-03"}, {"token", ""}});
  // A month of 13 is an argument error, unlike a start after the end, which gives null.
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad, HasError(StartsWith("invalid args `startDate`")));
}

}  // namespace
}  // namespace halvo::oura
