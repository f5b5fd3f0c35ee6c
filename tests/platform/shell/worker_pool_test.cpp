// The worker pool: no thread before the first task, growth up to the maximum,
// a queue beyond it, and a refused thread as an error instead of a crash.
#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "platform/shell/worker_pool.h"

using halvo::shell::WorkerPool;

namespace {

TEST(WorkerPool, StartsThreadsOnlyAsTasksNeedThemAndQueuesAtTheMaximum) {
  WorkerPool pool(2);
  EXPECT_EQ(pool.threads(), 0u);

  // Two tasks that hold their workers, a third that must wait for one.
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::latch both_running(2);
  std::atomic<int> done{0};
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(pool.post([&, gate] {
      both_running.count_down();
      gate.wait();
      ++done;
    }));
  both_running.wait();
  EXPECT_EQ(pool.threads(), 2u);
  ASSERT_TRUE(pool.post([&] { ++done; }));
  EXPECT_EQ(pool.threads(), 2u);
  EXPECT_EQ(done.load(), 0);
  release.set_value();
  pool.join();
  EXPECT_EQ(done.load(), 3);
  EXPECT_FALSE(pool.post([] {}));
}

TEST(WorkerPool, AWaitingWorkerIsReusedInsteadOfANewThread) {
  WorkerPool pool(8);
  for (int i = 0; i < 50; ++i) {
    std::promise<void> ran;
    ASSERT_TRUE(pool.post([&] { ran.set_value(); }));
    ran.get_future().wait();
    // The next task is posted once the worker waits again: a task posted
    // while it is still finishing the last one rightly gets a new thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pool.idle_workers() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_EQ(pool.idle_workers(), 1u);
  }
  EXPECT_EQ(pool.threads(), 1u);
}

TEST(WorkerPool, ARefusedThreadFailsThatTaskAndThePoolGoesOn) {
  WorkerPool pool(4);
  bool refuse = true;
  pool.set_thread_refusal([&] { return refuse; });
  bool ran = false;
  auto first = pool.post([&] { ran = true; });
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "cannot start a worker thread: Resource temporarily unavailable");
  EXPECT_EQ(pool.threads(), 0u);

  // A busy worker does not take a refused task either: it would wait behind it.
  refuse = false;
  std::promise<void> release;
  std::promise<void> running;
  ASSERT_TRUE(pool.post([&] {
    running.set_value();
    release.get_future().wait();
  }));
  running.get_future().wait();
  refuse = true;
  EXPECT_FALSE(pool.post([&] { ran = true; }));
  release.set_value();
  pool.join();
  EXPECT_FALSE(ran);
}

}  // namespace
