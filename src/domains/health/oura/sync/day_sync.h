#pragma once
// One calendar day brought into `oura_data`: the token, the fifteen endpoint fetches sent
// together, the fresh day, the comparison with the newest stored row and the upsert.
//
// A member whose request failed does not count as one that found nothing: when every member
// failed the sync fails and writes nothing; when some failed their keys are left out of the
// upsert, so the stored values of those kinds stay, and the outcome says the day is incomplete.
// When the newest stored row is the same day, its values of the failed kinds stand in for them
// in the comparison and in the record answered.
#include <optional>

#include "domains/health/oura/sync/day_fetch.h"
#include "domains/health/oura/sync/sync_status.h"
namespace halvo {
struct Outside;
}

namespace halvo::oura {

struct DaySyncOutcome {
  SyncStatus status;
  std::size_t failed_members = 0;  // members whose request failed; the day is then incomplete
};

// Through the room's HTTP client and settings, the record stamped by its clock. Errors:
// "Store-Fehler: ...", "Kein Oura Token gefunden", all_members_failed_text() when every member
// failed ("Oura-Abruf fehlgeschlagen: ..."; of kind ErrorKind::Unavailable when not one request
// could go out, DayFetches::service_unreachable), "Speicherfehler: " + the upsert's text.
Result<DaySyncOutcome> sync_oura_day_outcome(Date day, const Outside& outside);

Result<SyncStatus> sync_oura_day(Date day, const Outside& outside);

}  // namespace halvo::oura
