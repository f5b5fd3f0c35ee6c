#include <cstdint>
#include <limits>

#include "domains/productivity/timehalvo/time_tracking/command.h"
#include "domains/productivity/timehalvo/time_tracking/session_insert.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::tracking {

Result<std::string> manual_end_time(std::string_view start_time, std::int64_t duration_minutes) {
  auto start = time::parse_rfc3339(start_time);
  if (!start) return fail("invalid startTime: " + start.error());
  // The end and its wall-clock reading in the start's offset must both fit the time line.
  constexpr __int128 kNanosPerMinute = 60'000'000'000;
  const __int128 end = static_cast<__int128>(start->instant.time_since_epoch().count()) +
                       static_cast<__int128>(duration_minutes) * kNanosPerMinute;
  const __int128 local = end + static_cast<__int128>(start->offset_seconds) * 1'000'000'000;
  constexpr __int128 lo = std::numeric_limits<std::int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<std::int64_t>::max();
  if (end < lo || end > hi || local < lo || local > hi)
    return fail("invalid durationMinutes: the end of the session lies beyond the supported time range");
  const time::OffsetDateTime finish{time::Instant{std::chrono::nanoseconds{static_cast<std::int64_t>(end)}},
                                    start->offset_seconds};
  return time::to_rfc3339(finish);
}

Result<TrackingSession> insert_tracking_session(std::string workspace, std::string aspect, std::string start_time,
                                                std::int64_t duration_minutes, std::optional<std::string> notes) {
  auto end_time = manual_end_time(start_time, duration_minutes);
  if (!end_time) return fail(std::move(end_time.error()));
  // A generic value: written with its keys in byte order.
  json::Value row = json::Value::object();
  row["workspace"] = std::move(workspace);
  row["aspect"] = std::move(aspect);
  row["start_time"] = std::move(start_time);
  row["end_time"] = std::move(*end_time);
  row["notes"] = notes ? json::Value(std::move(*notes)) : json::Value(nullptr);
  auto stored = insert_session_json(row);
  if (!stored) return fail("Failed to insert session: " + stored.error());
  return stored;
}

}  // namespace halvo::tracking
