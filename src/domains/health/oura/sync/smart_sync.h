#pragma once
// The smart sync: the window of days that ends today (UTC), the sync state of its stored rows,
// the days that need a first or a renewed day sync, those day syncs with bounded parallelism
// (4 at a time in a full run, 2 in a recent one), the finalising of complete past days, the
// rest-mode upkeep and the event `oura_data_updated`.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domains/health/oura/sync/day_sync.h"

namespace halvo::db {
struct Outside;
}

namespace halvo::oura {

inline constexpr int kFullRunParallelDays = 4;
inline constexpr int kRecentRunParallelDays = 2;
inline constexpr long long kTodayResyncSeconds = 900;
inline constexpr long long kPastResyncSeconds = 21'600;
inline constexpr long long kRestModeResyncSeconds = 7'200;
// A day is final once this long has passed since its start (UTC) and its sync was complete.
inline constexpr std::chrono::hours kFinalAfter{28};

// The sync state of one stored day.
struct SyncStateRow {
  Date date = epoch_day;
  std::string synced_at;
  bool day_finalized = false;
};

// The days to sync, in ascending order, the rest-mode day (when it needs one) appended last.
std::vector<Date> choose_smart_sync_days(const std::map<Date, SyncStateRow>& rows, Date start, Date today,
                                         Instant now, std::optional<Date> rest_mode_day);

// Whether a day whose sync saved it (with every member fetched when `saved_complete`) may be
// marked final now: only a complete save, once kFinalAfter has passed since the day began.
bool may_finalize(Date day, bool saved_complete, Instant now);

using DayRunner = std::function<Result<DaySyncOutcome>(Date)>;

// Through the room's HTTP client and settings, by its clock. Answers "Keine Updates
// erforderlich" or "Sync beendet: <n> neue Tage verarbeitet".
Result<std::string> run_smart_oura_sync(const std::optional<std::string>& mode, const db::Outside& outside,
                                        const DayRunner& run_day);

}  // namespace halvo::oura
