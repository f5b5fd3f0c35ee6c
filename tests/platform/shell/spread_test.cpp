// Items spread over the blocking workers: each done once, the caller back only when all
// are done, a failure carried back to the caller.
#include "platform/shell/spread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace halvo::shell {
namespace {

TEST(SpreadOverWorkers, EveryItemOnceAndAllDoneOnReturn) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 5000u}) {
    for (std::size_t helpers : {0u, 1u, 3u, 64u}) {
      std::vector<std::atomic<int>> seen(count);
      spread_over_workers(count, [&](std::size_t i) { seen[i].fetch_add(1); }, helpers);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << count << " items, item " << i;
    }
  }
}

TEST(SpreadOverWorkers, AFailureReachesTheCallerAfterTheOtherItems) {
  std::atomic<int> done{0};
  EXPECT_THROW(spread_over_workers(200,
                                   [&](std::size_t i) {
                                     if (i == 17) throw std::runtime_error("item 17");
                                     done.fetch_add(1);
                                   }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 199);
}

}  // namespace
}  // namespace halvo::shell
