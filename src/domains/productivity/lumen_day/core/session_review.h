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

template <>
struct halvo::json::Record<halvo::lumen_day::SessionStats> {
  using T = halvo::lumen_day::SessionStats;
  static constexpr std::string_view name = "SessionStats";
  static constexpr auto fields = std::make_tuple(
      field("current_streak", &T::current_streak), field("total_sessions", &T::total_sessions),
      field("this_week_sessions", &T::this_week_sessions), field("completion_rate", &T::completion_rate),
      field("last_session_date", &T::last_session_date), field("next_goal_milestone", &T::next_goal_milestone),
      field("sessions_until_milestone", &T::sessions_until_milestone));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::SessionStats);
