#include "platform/shell/release_later.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace halvo::shell {
namespace {

// Tells, when freed, on which thread that happened; `share` shows whether it is still held.
// The signal is the first member, so it goes last: once it is given, `share` is let go.
struct Signal {
  std::shared_ptr<std::promise<std::thread::id>> freed;
  explicit Signal(std::shared_ptr<std::promise<std::thread::id>> f) : freed(std::move(f)) {}
  Signal(Signal&&) = default;
  ~Signal() {
    if (freed) freed->set_value(std::this_thread::get_id());
  }
};
struct Tracked {
  Signal signal;
  std::shared_ptr<int> share;
  Tracked(std::shared_ptr<int> s, std::shared_ptr<std::promise<std::thread::id>> f)
      : signal(std::move(f)), share(std::move(s)) {}
};

TEST(ReleaseLaterTest, FreedOnAWorkerNotOnTheCaller) {
  auto share = std::make_shared<int>(1);
  auto freed = std::make_shared<std::promise<std::thread::id>>();
  auto when = freed->get_future();
  release_later(Tracked(share, freed));
  ASSERT_EQ(when.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(when.get(), std::this_thread::get_id());
  EXPECT_EQ(share.use_count(), 1);
}

TEST(ReleaseLaterTest, KeptUntilTheProcessEndsWhenAskedTo) {
  auto share = std::make_shared<int>(1);
  keep_released_until_exit();
  release_later(Tracked(share, nullptr));
  keep_released_until_exit(false);
  EXPECT_EQ(share.use_count(), 2);  // held still, and not copied
}

}  // namespace
}  // namespace halvo::shell
