// Items made on the blocking workers and taken up in their own order on the calling thread.
#include "platform/shell/spread_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace halvo::shell {
namespace {

TEST(SpreadInOrder, EachItemMadeOnceAndTakenInOrderOnTheCaller) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 3000u}) {
    for (InOrderOptions options : {InOrderOptions{}, InOrderOptions{.helpers = 1, .ahead = 1},
                                   InOrderOptions{.helpers = 3, .ahead = 2}, InOrderOptions{.helpers = 64}}) {
      std::vector<std::atomic<int>> made(count);
      std::atomic<std::size_t> taken{0};
      std::atomic<std::size_t> too_far{0};
      std::vector<std::size_t> order;
      const auto caller = std::this_thread::get_id();
      spread_in_order(
          count,
          [&](std::size_t i) {
            // No item is made further ahead than allowed.
            if (i >= taken.load() + (options.ahead ? options.ahead : count)) too_far.fetch_add(1);
            made[i].fetch_add(1);
          },
          [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(made[i].load(), 1);
            order.push_back(i);
            taken.store(i + 1);
            return true;
          },
          options);
      ASSERT_EQ(order.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(order[i], i);
        ASSERT_EQ(made[i].load(), 1) << count << " items, item " << i;
      }
      EXPECT_EQ(too_far.load(), 0u);
    }
  }
}

TEST(SpreadInOrder, StoppingAndFailuresEndTheCallEarly) {
  // take answering false: nothing after it is taken, and little beyond it is made.
  std::atomic<std::size_t> made{0};
  std::vector<std::size_t> taken;
  spread_in_order(
      1000, [&](std::size_t) { made.fetch_add(1); },
      [&](std::size_t i) {
        taken.push_back(i);
        return i < 9;
      },
      {.helpers = 4, .ahead = 8});
  EXPECT_EQ(taken.size(), 10u);
  EXPECT_LE(made.load(), 10u + 8u);

  // A failing make reaches the caller when its turn comes, after the items before it.
  taken.clear();
  EXPECT_THROW(spread_in_order(
                   200,
                   [&](std::size_t i) {
                     if (i == 17) throw std::runtime_error("item 17");
                   },
                   [&](std::size_t i) {
                     taken.push_back(i);
                     return true;
                   },
                   {.helpers = 3}),
               std::runtime_error);
  EXPECT_EQ(taken.size(), 17u);

  // So does a failing take, at once.
  EXPECT_THROW(spread_in_order(
                   50, [](std::size_t) {},
                   [](std::size_t i) -> bool {
                     if (i == 3) throw std::runtime_error("take 3");
                     return true;
                   }),
               std::runtime_error);
}

}  // namespace
}  // namespace halvo::shell
