#include "support/time/types.h"

namespace halvo::time {

TimeOfDay TimeOfDay::from_since_midnight(std::chrono::nanoseconds ns) {
  using namespace std::chrono;
  constexpr long long kDay = 86'400'000'000'000;
  long long n = ns.count() % kDay;
  if (n < 0) n += kDay;
  TimeOfDay t;
  t.hour = static_cast<int>(n / 3'600'000'000'000);
  t.minute = static_cast<int>(n / 60'000'000'000 % 60);
  t.second = static_cast<int>(n / 1'000'000'000 % 60);
  t.nanosecond = static_cast<std::uint32_t>(n % 1'000'000'000);
  return t;
}

Instant NaiveDateTime::as_utc() const {
  return Instant{std::chrono::sys_days{date}} + time.since_midnight();
}

NaiveDateTime NaiveDateTime::from_utc(Instant t) {
  // Integer steps: the start of the first day lies before the first instant.
  const auto [days, rem] = split_days(t);
  return NaiveDateTime{Date{std::chrono::sys_days{std::chrono::days{days}}},
                       TimeOfDay::from_since_midnight(std::chrono::nanoseconds{rem})};
}

NaiveDateTime OffsetDateTime::local() const {
  return NaiveDateTime::from_utc(instant + std::chrono::seconds(offset_seconds));
}

}  // namespace halvo::time
