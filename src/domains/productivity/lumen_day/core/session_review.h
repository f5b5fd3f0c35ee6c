#pragma once
// Looking back over the completed sessions: the day table behind the streak
// and the dashboard figures, and the choice of days the daily summaries show.
// Days are UTC calendar dates; the local zone plays no part.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/lumen_day/models/session.h"
#include "support/json/json.h"
#include "support/time/types.h"

namespace halvo::lumen_day {

struct SessionStats {
  std::int32_t current_streak = 0;
  std::int32_t total_sessions = 0;
  std::int32_t this_week_sessions = 0;
  double completion_rate = 0;
  std::optional<std::string> last_session_date;
  std::int32_t next_goal_milestone = 0;
  std::int32_t sessions_until_milestone = 0;
};

// Consecutive days ending `today` on each of which a morning and an evening
// session started (by UTC start date); at most `limit` days are examined.
std::uint32_t session_streak(const std::vector<Session>& sessions, time::Date today,
                             std::optional<std::uint32_t> limit = std::nullopt);

// The dashboard figures of the fetched sessions (newest first).
SessionStats session_stats(const std::vector<Session>& sessions, time::Date today);

// One day of the summaries: its sessions in fetched order.
struct SummaryDay {
  time::Date date;
  std::vector<const Session*> sessions;
};

// The days (by UTC end date) of the sessions that ended, newest first, at
// most `keep`.
std::vector<SummaryDay> summary_days(const std::vector<Session>& sessions, std::size_t keep = 10);

// "Heute", "Gestern", or "07. March".
std::string date_display(time::Date day, time::Date today);

}  // namespace halvo::lumen_day

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, SessionStats,
                            HALVO_FIELDS(current_streak, total_sessions, this_week_sessions, completion_rate,
                                         last_session_date, next_goal_milestone, sessions_until_milestone));
