// The cross-process lock of a read-change-write cycle, with real processes.
#include "platform/files/cycle_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/paths/scratch.h"
#include "testkit/processes.h"
#include "testkit/result_matchers.h"

namespace halvo::files {
namespace {

namespace fs = std::filesystem;
using platform_test::Scratch;

// Processes that each read a counter, add one and write it back many times:
// with the cycle locked no increment is lost.
TEST(CycleLock, CyclesOfSeveralProcessesLoseNothing) {
  Scratch s;
  const auto counter = s.write("counter", "0");
  constexpr int kProcesses = 8, kRounds = 40;
  halvo::test::in_processes(kProcesses, [&](int) {
    for (int r = 0; r < kRounds; ++r) {
      auto lock = CycleLock::acquire(counter);
      if (!lock) return 1;
      auto text = read_file_bytes(counter);
      if (!text) return 2;
      if (!write_file_atomic(counter, std::to_string(std::stoi(*text) + 1))) return 3;
    }
    return 0;
  });
  EXPECT_EQ(Scratch::read(counter), std::to_string(kProcesses * kRounds));
  EXPECT_FALSE(fs::exists(cycle_lock_file(counter)));
}

TEST(CycleLock, WaitsForAnotherProcessAndTakesOverWhatAKilledOneLeft) {
  Scratch s;
  const auto target = s / "halvo_x.json";
  EXPECT_EQ(cycle_lock_file(target), s / ".halvo_x.json.lock");
  EXPECT_EQ(cycle_lock_file(s / ".commit-scopes.yml"), s / ".commit-scopes.yml.lock");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto lock = CycleLock::acquire(target);
    char c = lock ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    ::pause();  // holds the lock until it is killed
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  auto busy = CycleLock::acquire(target, std::chrono::milliseconds(150));
  ASSERT_FALSE(busy);
  EXPECT_THAT(busy, HasError(::testing::StartsWith("Cannot lock " + target.string() + ": ")));

  // Killed while holding it: its lock file stays behind and is taken over.
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(fs::exists(cycle_lock_file(target)));
  auto taken = CycleLock::acquire(target, std::chrono::milliseconds(150));
  ASSERT_THAT(taken, IsOk());
  taken->release();
  EXPECT_FALSE(fs::exists(cycle_lock_file(target)));
}

}  // namespace
}  // namespace halvo::files
