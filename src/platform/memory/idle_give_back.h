#pragma once
// A running instance answers calls all day. A large call (the arguments of
// twenty thousand tasks, read on each of thirty connections at once) leaves
// hundreds of megabytes freed in the allocator's heaps, one per thread, which
// the C library keeps for reuse: without help the instance would stay that
// large while it idles. Once no call has run for a moment after the last one
// ended, the free pages of every heap are given back to the system.
#include <chrono>

namespace halvo::memory {

// Held for the time of one call (cheap: two counters; nothing more happens
// until give_back_when_idle has run).
class CallInFlight {
 public:
  CallInFlight() noexcept;
  ~CallInFlight();
  CallInFlight(const CallInFlight&) = delete;
  CallInFlight& operator=(const CallInFlight&) = delete;
};

// Calls that hold a CallInFlight now.
int calls_in_flight() noexcept;

// From now on, `quiet` after the last call ended with none running since, the
// heaps' free pages go back to the system (on a thread of its own, so no call
// waits for it). Called once, by the running instance.
void give_back_when_idle(std::chrono::milliseconds quiet);

}  // namespace halvo::memory
