/*
 * Reads the time through one replaceable, process-wide clock pointer.
 */
#include "shared/token_manager/token_clock.h"

#include <atomic>

#include "support/time/calendar.h"

namespace halvo::token_manager {
namespace {
std::atomic<const time::Clock*> g_clock{nullptr};
}

const time::Clock& token_clock() {
  // Loaded once, so a concurrent set_token_clock(nullptr) cannot slip in between the check and the
  // dereference.
  const time::Clock* c = g_clock.load();
  return c ? *c : time::system_clock();
}

void set_token_clock(const time::Clock* clock) { g_clock.store(clock); }

std::int64_t unix_now() { return time::unix_seconds(token_clock().now()); }

}  // namespace halvo::token_manager
