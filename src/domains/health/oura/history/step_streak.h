#pragma once
// The daily step streak over the stored days, with freeze days, rest-mode periods and the
// user's birthday as exceptions, and today's freeze state.
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo::db {
class PoolCell;
}

namespace halvo::oura {

inline constexpr long kStepGoal = 10000;

struct StreakDay {
  time::Date date;
  std::optional<long> steps;
  bool day_finalized = false;
  bool is_freeze = false;
};

// A stored rest-mode value covers `d` when its start_day <= d <= end_day; an end_day that is
// absent, null or "NULL" is open through `today`; a bound that does not parse is 1970-01-01.
bool rest_mode_covers(const json::Value& rest_mode, time::Date d, time::Date today);

// Days newest first; skipped: rest mode, frozen, not final, a birthday below the goal; the
// first other day below the goal ends the walk.
int compute_step_streak(const std::vector<StreakDay>& days, const std::vector<json::Value>& rest_modes,
                        std::optional<time::Date> birthdate, time::Date today);

bool is_birthday_on(std::optional<time::Date> birthdate, time::Date d);

// The two command answers: {"streak_count","is_birthday_today"} and
// {"is_auto_freeze","is_manual_freeze","reason"}. The streak's reads take one round trip;
// on the birthday one more comes first (today's steps and freeze rows), and the freeze's
// insert goes out with the streak's reads.
Result<std::string> get_step_streak(time::Date today, const db::PoolCell& cell);
Result<std::string> get_today_freeze_info(time::Date today, const db::PoolCell& cell);

}  // namespace halvo::oura
