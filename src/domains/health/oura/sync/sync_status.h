#pragma once
// The outcome of a sync as the commands answer it.
#include <optional>
#include <string>

#include "domains/health/oura/records/oura_records.h"

namespace halvo::oura {

struct SyncStatus {
  enum class Kind { AlreadySynced, NewEntrySaved, NoDataAvailable, HistorySynced };
  Kind kind = Kind::AlreadySynced;
  std::optional<DailyOuraRecord> saved;     // NewEntrySaved
  std::optional<HistorySyncedData> range;   // HistorySynced

  static SyncStatus already_synced() { return {}; }
  static SyncStatus new_entry_saved(DailyOuraRecord day) { return {Kind::NewEntrySaved, std::move(day), {}}; }
  static SyncStatus history_synced(HistorySyncedData r) { return {Kind::HistorySynced, {}, r}; }
};

// {"status":"<variant>"} with "data" for the two variants that carry something.
std::string sync_status_json(const SyncStatus& s);

}  // namespace halvo::oura
