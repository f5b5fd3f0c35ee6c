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

Result<SessionState> identify_session_state(std::string_view text) {
  // A name is a string (or the one-entry object of the session record); a value of any other
  // kind stands where a name belongs and is named as such.
  json::TextIn in(text);
  int c = in.peek_ws();
  if (c == '"' || c == '{' || c == -1) return json::from_text<SessionState>(text);
  return fail(json::with_position(in.invalid_type("variant identifier"), text));
}

std::string write_history_synced_data(const HistorySyncedData& d) { return json::to_text(d); }

Result<std::vector<stored_dates::Row>> read_row_list_text(std::string_view text) {
  return json::from_text<std::vector<stored_dates::Row>>(text);
}

}  // namespace halvo::oura
