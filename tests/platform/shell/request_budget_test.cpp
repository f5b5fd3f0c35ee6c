#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/shell/bridge_frame.h"
#include "platform/shell/request_budget.h"

using namespace halvo::shell::bridge;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t MiB = 1u << 20;
constexpr std::size_t kPerByte = RequestCost::kMaxPerByte;
const RequestBudget::Clock::time_point t0{};

RequestBudget::Limits limits_of(std::size_t bytes) { return {bytes, 10s, 3s}; }

// Who may read, and how much: the room the budget has left, the oldest in
// line beside the others, small requests within their reserve.
TEST(RequestBudget, SaysWhoMayReadHowMuch) {
  RequestBudget budget(limits_of(512 * MiB));
  // Nothing held: the first request reads as much as it likes.
  EXPECT_EQ(budget.readable(1), RequestBudget::kAny);
  budget.begin(1);
  ASSERT_FALSE(budget.charge(1, 400 * MiB, t0));
  // The oldest with nothing in work goes on; another has what is left.
  EXPECT_EQ(budget.readable(1), RequestBudget::kAny);
  EXPECT_EQ(budget.readable(2), 112 * MiB / kPerByte);
  EXPECT_FALSE(budget.in_line(2)) << "asking puts nobody in line";

  // The oldest is whole: 400 MiB in work. The next oldest counts only what is
  // in work, not the others in line; one behind it has no room and waits, a
  // small one has its reserve.
  auto share = budget.hand_over(1);
  EXPECT_FALSE(budget.in_line(1));
  budget.begin(2);
  ASSERT_FALSE(budget.charge(2, 100 * MiB, t0));
  budget.begin(3);
  ASSERT_FALSE(budget.charge(3, 12 * MiB, t0));
  budget.begin(4);
  ASSERT_FALSE(budget.charge(4, 100 * 1024, t0));
  EXPECT_EQ(budget.held(), 512 * MiB + 100 * 1024);
  EXPECT_EQ(budget.readable(2), 12 * MiB / kPerByte) << "the 512 MiB less 400 in work and its own 100";
  EXPECT_EQ(budget.readable(3), 0u);
  EXPECT_EQ(budget.readable(4), (256 - 100) * 1024 / kPerByte) << "a small one up to 256 KiB";
  EXPECT_EQ(budget.readable(5), 256 * 1024 / kPerByte);

  // Small requests spend their reserve of 64 MiB: then a small one waits too.
  for (int who = 10; who < 10 + 257; ++who) {
    budget.begin(who);
    ASSERT_FALSE(budget.charge(who, 255 * 1024, t0));
  }
  EXPECT_EQ(budget.readable(4), 0u);
  EXPECT_EQ(budget.readable(5), 0u);
  EXPECT_EQ(budget.readable(2), 12 * MiB / kPerByte) << "the oldest goes on whatever the others hold";

  // One that alone passes the budget is refused.
  EXPECT_EQ(budget.charge(3, 512 * MiB + 1, t0), RequestBudget::Refusal::too_large);
  EXPECT_EQ(budget.refusal_text(RequestBudget::Refusal::too_large),
            "request refused: it would take more than the 536870912 bytes of memory that the running instance's "
            "requests may hold at once");
}

// Waiters go on, oldest first, once shares return; a share returns when its
// last holder lets it go (a worker, and the payload made from its request),
// from any thread, also after the budget has gone.
TEST(RequestBudget, WaitersGoOnWhenTheLastHolderOfAShareLetsItGo) {
  std::atomic<int> returned{0};
  auto budget = std::make_unique<RequestBudget>(limits_of(512 * MiB), [&] { ++returned; });
  budget->begin(1);
  ASSERT_FALSE(budget->charge(1, 500 * MiB, t0));
  const std::size_t before = budget->held();
  auto worker = budget->hand_over(1);
  EXPECT_EQ(budget->held(), before) << "handed over, still held";
  auto payload = worker;
  // Two behind it find no room: they wait, oldest first.
  for (auto [who, cost] : {std::pair{2, 12 * MiB}, std::pair{3, 6 * MiB}}) {
    budget->begin(who);
    ASSERT_FALSE(budget->charge(who, cost, t0));
    ASSERT_EQ(budget->readable(who), 0u) << who;
    budget->wait(who, t0);
  }
  EXPECT_EQ(budget->waiters(), 2u);
  EXPECT_EQ(budget->newest_waiter(-1), 3);
  EXPECT_EQ(budget->newest_waiter(3), 2);
  EXPECT_TRUE(budget->may_go_on().empty());

  worker.reset();  // the call has ended; its payload is still being let go
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(budget->held(), 518 * MiB);
  EXPECT_TRUE(budget->may_go_on().empty());
  std::thread([p = std::move(payload)]() mutable { p.reset(); }).join();
  EXPECT_EQ(returned, 1);
  EXPECT_EQ(budget->held(), 18 * MiB);
  EXPECT_EQ(budget->may_go_on(), (std::vector<int>{2, 3}));
  EXPECT_EQ(budget->waiters(), 0u);
  EXPECT_FALSE(budget->waiting(2));

  // A share outlives its budget.
  auto late = budget->hand_over(2);
  budget.reset();
  late.reset();
  EXPECT_EQ(returned, 2);
}

// The bounds: a request that holds budget is whole within its bound from its
// first byte, whether it is read or waits meanwhile; one that waits for room
// is refused within its own. Each says why.
TEST(RequestBudget, RefusesRequestsPastTheirBoundsAndSaysWhy) {
  using Refusal = RequestBudget::Refusal;
  RequestBudget budget(limits_of(512 * MiB));  // whole within 10 s, room within 3 s
  EXPECT_FALSE(budget.next_bound());
  budget.begin(1);  // its first byte at 0 s; it waits from 8 s
  ASSERT_FALSE(budget.charge(1, 1000, t0));
  budget.begin(2);  // waits from 1 s, before its first byte: no bound of a whole request
  budget.wait(2, t0 + 1s);
  budget.begin(3);  // its first byte at 2 s
  ASSERT_FALSE(budget.charge(3, 1000, t0 + 2s));
  ASSERT_FALSE(budget.charge(3, 2000, t0 + 5s)) << "a later part does not move its bound";
  budget.wait(1, t0 + 8s);

  struct Step {
    std::chrono::milliseconds at;
    std::optional<std::pair<int, Refusal>> overdue;
  };
  const std::vector<Step> steps{
      {3999ms, std::nullopt},
      {4s, std::pair{2, Refusal::no_room}},
      {9999ms, std::nullopt},
      {10s, std::pair{1, Refusal::not_whole}},  // while it waits for room
      {12s, std::pair{3, Refusal::not_whole}},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(budget.overdue(t0 + step.at), step.overdue) << step.at.count();
    if (step.overdue) {
      EXPECT_EQ(budget.next_bound(), t0 + step.at) << step.at.count();
      budget.end(step.overdue->first);
    }
  }
  EXPECT_FALSE(budget.next_bound());
  EXPECT_EQ(budget.held(), 0u);

  // A waiter that goes on is out of its bound for a wait.
  budget.begin(4);
  budget.wait(4, t0);
  EXPECT_EQ(budget.may_go_on(), std::vector<int>{4});
  EXPECT_FALSE(budget.overdue(t0 + 1h));
  EXPECT_EQ(budget.refusal_text(Refusal::not_whole),
            "connection closed: its request was not whole 10000 ms after its first byte");
  EXPECT_EQ(budget.refusal_text(Refusal::no_room),
            "request refused: the 536870912 bytes of memory that the running instance's requests may hold at once "
            "had no room for it within 3000 ms");
}

}  // namespace
