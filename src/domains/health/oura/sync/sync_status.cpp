/*
 * Builds the JSON answer by joining a fixed status prefix to a record already written as text, so
 * both record writers must return a complete JSON value.
 */
#include "domains/health/oura/sync/sync_status.h"

namespace halvo::oura {

std::string sync_status_json(const SyncStatus& s) {
  switch (s.kind) {
    case SyncStatus::Kind::AlreadySynced: return R"({"status":"AlreadySynced"})";
    case SyncStatus::Kind::NoDataAvailable: return R"({"status":"NoDataAvailable"})";
    case SyncStatus::Kind::NewEntrySaved:
      return R"({"status":"NewEntrySaved","data":)" + write_daily_oura_record(s.saved.value_or(DailyOuraRecord{})) + "}";
    case SyncStatus::Kind::HistorySynced:
      return R"({"status":"HistorySynced","data":)" + write_history_synced_data(s.range.value_or(HistorySyncedData{})) +
             "}";
  }
  // Reached only when kind holds none of the four enumerators.
  return R"({"status":"AlreadySynced"})";
}

}  // namespace halvo::oura
