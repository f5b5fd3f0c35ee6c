/*
 * Polls the relay's round-trip count each millisecond until it reaches the target or time runs
 * out; a count already reached succeeds even with a zero limit.
 */
#include "testkit/relay_barrier.h"

#include <thread>

namespace halvo::test {

bool wait_for_round_trips(const TcpRelay& relay, std::uint64_t round_trips, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (relay.counts().round_trips < round_trips) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace halvo::test
