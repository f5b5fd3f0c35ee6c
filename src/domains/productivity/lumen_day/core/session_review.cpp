/*
 * Turns a list of sessions into streaks, dashboard figures and per-day groups. Streaks and weekly
 * counts place a session on its start date, while the summaries use its end date, so one that runs
 * past midnight UTC can fall on different days in the two views.
 */
#include "domains/productivity/lumen_day/core/session_review.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "support/time/calendar.h"
#include "support/time/format.h"

namespace halvo::lumen_day {
namespace {

struct DayFlags {
  bool morning = false;
  bool evening = false;
};

using DayTable = std::map<time::Date, DayFlags>;

// Several sessions of one kind on a day set the same flag, so they count once.
DayTable day_table(const std::vector<Session>& sessions) {
  DayTable days;
  for (const auto& s : sessions) {
    auto& flags = days[time::utc_date(s.start_time)];
    (s.session_type == SessionType::Evening ? flags.evening : flags.morning) = true;
  }
  return days;
}

// Stops at the first day lacking either kind, today included. Without a limit it still ends,
// because the table is finite; a limit of 0 gives 0.
std::uint32_t walk(const DayTable& days, time::Date today, std::optional<std::uint32_t> limit) {
  std::uint32_t count = 0;
  for (time::Date day = today; !limit || count < *limit; day = time::add_days(day, -1)) {
    auto it = days.find(day);
    if (it == days.end() || !it->second.morning || !it->second.evening) break;
    ++count;
  }
  return count;
}

}  // namespace

std::uint32_t session_streak(const std::vector<Session>& sessions, time::Date today,
                             std::optional<std::uint32_t> limit) {
  return walk(day_table(sessions), today, limit);
}

SessionStats session_stats(const std::vector<Session>& sessions, time::Date today) {
  SessionStats stats;
  stats.current_streak = static_cast<std::int32_t>(walk(day_table(sessions), today, std::nullopt));
  stats.total_sessions = static_cast<std::int32_t>(sessions.size());
  const time::Date monday = time::monday_of_week(today);
  const time::Date sunday = time::add_days(monday, 6);
  for (const auto& s : sessions) {
    const auto day = time::utc_date(s.start_time);
    if (monday <= day && day <= sunday) ++stats.this_week_sessions;
  }
  // The iterators below are dereferenced, which needs at least one session.
  if (sessions.empty()) return stats;
  auto [earliest, latest] = std::minmax_element(
      sessions.begin(), sessions.end(), [](const Session& a, const Session& b) { return a.start_time < b.start_time; });
  const long long days = time::days_between(time::utc_date(earliest->start_time), today);
  // When the earliest session began today, the day count is 0 and can't serve as a divisor.
  if (days < 1) {
    stats.completion_rate = 100.0;
  } else {
    // Two sessions a day are the full measure: 7 sessions with the earliest 5 days ago give 7 /
    // 10, or 70 percent. More than two a day would pass 100, hence the cap.
    const double rate = static_cast<double>(sessions.size()) / (2.0 * static_cast<double>(days)) * 100.0;
    stats.completion_rate = std::min(rate, 100.0);
  }
  stats.last_session_date = time::format_date(time::utc_date(latest->start_time));
  return stats;
}

// The result points into `sessions`, so that vector must outlive it and stay unmodified.
std::vector<SummaryDay> summary_days(const std::vector<Session>& sessions, std::size_t keep) {
  // The descending order puts the newest days first, so stopping at `keep` drops the oldest.
  std::map<time::Date, SummaryDay, std::greater<>> days;
  for (const auto& s : sessions) {
    if (!s.end_time) continue;
    const auto date = time::utc_date(*s.end_time);
    auto& day = days.try_emplace(date, SummaryDay{date, {}}).first->second;
    day.sessions.push_back(&s);
  }
  std::vector<SummaryDay> kept;
  for (auto& [date, day] : days) {
    if (kept.size() == keep) break;
    kept.push_back(std::move(day));
  }
  return kept;
}

std::string date_display(time::Date day, time::Date today) {
  if (day == today) return "Heute";
  if (day == time::add_days(today, -1)) return "Gestern";
  return time::format(day, "%d. %B");
}

}  // namespace halvo::lumen_day

HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::SessionStats);
