#pragma once
// The commands that look back over the stored sessions (summaries, streak,
// dashboard figures) and the clean-up of duplicate active rows. None of them
// asks the session manager; "today" and "now" come from the room's clock.
#include <string>

#include "platform/shell/handle.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::lumen_day {

// The ten most recent days with a finished session; inputs are fetched only
// for the days shown.
Result<std::string> get_daily_session_summaries(const Outside& outside, shell::App&);
Result<std::string> get_session_streak(const Outside& outside, shell::App&);
Result<std::string> get_dashboard_stats(const Outside& outside, shell::App&);
// Keeps the newest active row and cancels the others, one request at a time.
// A cancel the service refuses does not stop the others; the call then fails
// naming every row that stayed active.
Result<std::string> cleanup_duplicate_sessions(const Outside& outside, shell::App&);

}  // namespace halvo::lumen_day
