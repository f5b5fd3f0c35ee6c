#pragma once
// The day and history commands' work: today's day sync, and every day of a range one after the
// other, its start defaulting to the first stored day.
#include <functional>
#include <optional>
#include <string>

#include "domains/health/oura/sync/sync_status.h"

namespace halvo {
struct Outside;
}

namespace halvo::oura {

inline constexpr Date kFallbackFirstDay{std::chrono::year(2015), std::chrono::month(1), std::chrono::day(1)};

// The earliest stored day (SUPABASE_URL / SUPABASE_KEY from the room's settings); any failure,
// an empty table included, is an error.
Result<Date> fetch_first_oura_date(const Outside& outside);
// fetch_first_oura_date, or 2015-01-01 when it fails.
Date first_oura_day_or_default(const Outside& outside);

using DaySync = std::function<Result<SyncStatus>(Date)>;

// Errors: "Ungültiges end-Datum", "Ungültiges start-Datum", "start darf nicht nach end liegen".
// A day whose sync fails is skipped; every status but AlreadySynced counts as imported. The end
// defaults to today (UTC) by the room's clock. A day that fails of kind ErrorKind::Unavailable
// (the service out of reach) ends the run: "Oura nicht erreichbar: Verlauf bei <day> abgebrochen,
// <n> Tage verarbeitet (<the day's error>)", with the days done before it counted.
Result<SyncStatus> sync_oura_history(const std::optional<std::string>& start, const std::optional<std::string>& end,
                                     const Outside& outside, const DaySync& sync_day);

}  // namespace halvo::oura
