#pragma once
// The shared journal service (state `journalService`): the routine module's
// REST client and the clock, with the journal's rules on top of the table
// requests. Writes that touch one date's entry (create, morning scribing,
// evening reflection) are serialised per date, so that two of them never both
// insert a row for the date; a half written to an existing entry is sent on
// its own, so the other half stays as another call wrote it.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "domains/productivity/lumen_day/backend/journal_rows.h"
#include "support/sync/mutex.h"
#include "support/time/clock.h"

namespace halvo::lumen_day {

class JournalService {
 public:
  JournalService(SupabaseClient client, const time::Clock& clock);

  const SupabaseClient& client() const { return client_; }
  const time::Clock& clock() const { return *clock_; }

  // The date's entry, or a new empty one inserted now.
  Result<JournalEntry> create_entry(time::Date date);
  // Writes the morning half of the date's entry (made when missing).
  Status save_morning(time::Date date, const MorningScribingRequest& request);
  // Writes the evening half of the date's entry (made when missing).
  Status save_evening(time::Date date, const EveningReflectionRequest& request);
  // Changes the given fields of the entry with that id: "Journal entry not found".
  Status update_entry(const UpdateJournalEntryRequest& request);

  // Consecutive UTC days, ending today, with a complete entry among the 365 newest rows.
  Result<std::uint64_t> count_streak();
  Result<JournalStats> stats();

 private:
  std::shared_ptr<sync::Mutex> date_lock(time::Date date);
  // Under the date's lock: finds the entry, or inserts a new one carrying
  // `fill`'s half; an existing one gets only `fields` and updated_at.
  template <class Fill>
  Status write_half(time::Date date, Fill fill, json::Value fields);

  SupabaseClient client_;
  const time::Clock* clock_;
  sync::Mutex locks_mutex_;
  std::map<time::Date, std::weak_ptr<sync::Mutex>> locks_ HALVO_GUARDED_BY(locks_mutex_);
};

// The streak over rows already read (newest first), counted from `today`.
std::uint64_t journal_streak(const std::vector<JournalEntry>& rows, time::Date today);

}  // namespace halvo::lumen_day
