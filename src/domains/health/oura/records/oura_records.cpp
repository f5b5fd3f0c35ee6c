#include "domains/health/oura/records/oura_records.h"

namespace halvo::oura {

std::string write_daily_oura_record(const DailyOuraRecord& day) { return json::to_text(day); }

Result<std::vector<DailyOuraRecord>> read_daily_oura_records_text(std::string_view text) {
  return json::from_text<std::vector<DailyOuraRecord>>(text);
}

Result<DailyOuraRecord> read_daily_oura_record_value(const json::Value& v) { return json::from_value<DailyOuraRecord>(v); }

Result<std::optional<AggregatedHeartRate>> read_aggregated_heart_rate_value(const json::Value& v) {
  return json::from_value<std::optional<AggregatedHeartRate>>(v);
}

Result<SessionState> identify_session_state(std::string_view text) { return json::from_text<SessionState>(text); }

std::string write_history_synced_data(const HistorySyncedData& d) { return json::to_text(d); }

Result<std::vector<stored_dates::Row>> read_row_list_text(std::string_view text) {
  return json::from_text<std::vector<stored_dates::Row>>(text);
}

}  // namespace halvo::oura
