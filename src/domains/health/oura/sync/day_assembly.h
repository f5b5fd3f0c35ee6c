#pragma once
// The fresh day made from the fifteen member results: each kept record whole, the day's
// blood-oxygen percentage, and the heart rate of the first kept sample.
#include "domains/health/oura/sync/day_fetch.h"
#include "support/time/clock.h"

namespace halvo::oura {

// `synced_at` and then `created_at` read from the clock.
DailyOuraRecord build_daily_oura_record(Date day, DayFetches fetches, const time::Clock& clock);

}  // namespace halvo::oura
