#pragma once
// The clock the token manager and the token commands read "now" from: the
// system clock unless a test put another one in its place.
#include <cstdint>

#include "support/time/clock.h"

namespace halvo::token_manager {

const time::Clock& token_clock();
// nullptr: back to the system clock. The clock must outlive its use.
void set_token_clock(const time::Clock* clock);

// The clock's UTC time in whole Unix seconds (fractions dropped).
std::int64_t unix_now();

}  // namespace halvo::token_manager
