#pragma once
// Dates and UTC instants written out in numbers, for expectations.
#include <chrono>
#include <cstdint>

#include "support/time/types.h"

namespace halvo::test {

inline time::Date ymd(int y, unsigned m, unsigned d) {
  return time::Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

inline time::Instant utc(int y, unsigned mo, unsigned d, int h, int mi, int s, std::uint32_t ns = 0) {
  return time::NaiveDateTime{ymd(y, mo, d), time::TimeOfDay{h, mi, s, ns}}.as_utc();
}

}  // namespace halvo::test
