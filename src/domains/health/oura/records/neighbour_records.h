#pragma once
// Small records of neighbouring parts read and written by the same rules as the Oura records:
// the state of a routine session, the result of a history sync and the stored-date rows of the
// smart sync.
#include <array>
#include <cstdint>
#include <utility>

#include "domains/health/oura/records/daily_oura_record.h"

namespace halvo::oura {

// State of a morning or evening routine session. Read from its name ("active") or from an
// object of one entry whose key is the name and whose value is null ({"active":null}).
enum class SessionState { Active, Paused, Completed, Cancelled };

// The range of a history sync: first and last day, days imported.
struct HistorySyncedData {
  Date start = epoch_day;
  Date end = epoch_day;
  std::uint32_t imported_days = 0;
  friend bool operator==(const HistorySyncedData&, const HistorySyncedData&) = default;
};

namespace stored_dates {
// A stored day reduced to its date, as the smart sync asks for it (select=date).
struct Row {
  Date date = epoch_day;
  friend bool operator==(const Row&, const Row&) = default;
};
}  // namespace stored_dates

}  // namespace halvo::oura

template <>
struct halvo::json::EnumNames<halvo::oura::SessionState> {
  using S = halvo::oura::SessionState;
  static constexpr std::array<std::pair<S, std::string_view>, 4> values{
      {{S::Active, "active"}, {S::Paused, "paused"}, {S::Completed, "completed"}, {S::Cancelled, "cancelled"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura, HistorySyncedData,
                            field("start", &C::start).read_with(&oura::read_row_date).write_with(&oura::row_date_value),
                            field("end", &C::end).read_with(&oura::read_row_date).write_with(&oura::row_date_value),
                            HALVO_FIELDS(imported_days));

HALVO_JSON_EXTERN_RECORD_OF(halvo::oura::stored_dates, Row,
                            field("date", &C::date).read_with(&oura::read_row_date).write_with(&oura::row_date_value));
