/*
 * Walks a date range forward in windows, asks the API for each and returns the day named by the
 * first usable reply. A window that fails or has the wrong shape is passed over, so the search
 * goes on with the next one.
 */
#include "domains/health/oura/history/first_day.h"

#include "domains/health/oura/sync/oura_api.h"
#include "platform/outside/outside.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {
namespace {

// Checks each level before reading it, so an unexpected shape gives none and not an exception.
// Elements after the first are not looked at.
std::optional<time::Date> first_day_of(const json::Value& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto data = reply.find("data");
  if (data == reply.end() || !data->is_array() || data->empty()) return std::nullopt;
  const auto& first = data->front();
  if (!first.is_object()) return std::nullopt;
  auto day = first.find("day");
  if (day == first.end() || !day->is_string()) return std::nullopt;
  auto date = time::parse_date(day->get<std::string>());
  if (!date) return std::nullopt;
  return *date;
}

}  // namespace

Result<json::Value> fetch_daily_activity_range(const Outside& outside, std::string_view token, std::string_view first,
                                               std::string_view last) {
  auto reply = oura_client(outside).send(oura_collection_request(outside, "daily_activity", token, first, last));
  if (!reply) return fail(reply.error().context("HTTP Fehler: "));
  if (!reply->success()) return fail("Fehlerhafte Antwort: " + reply->status_text());
  auto value = json::parse(reply->text());
  if (!value) return fail(value.error().context("JSON Parsing Fehler: "));
  return value;
}

std::optional<time::Date> find_first_available_day(const Outside& outside, time::Date start, time::Date end,
                                                   std::string_view token) {
  using std::chrono::days;
  using std::chrono::sys_days;
  for (time::Date current = start; current <= end;) {
    // Both ends count, so 30 added days make a 31-day window: from 2024-01-01 it runs to
    // 2024-01-31 and the next starts on 2024-02-01. The last window is cut to `end`, also when the
    // sum leaves the calendar's range.
    time::Date window_end{sys_days(current) + days(30)};
    if (!window_end.ok() || end < window_end) window_end = end;
    auto reply = fetch_daily_activity_range(outside, token, time::format_date(current), time::format_date(window_end));
    if (reply) {
      if (auto day = first_day_of(*reply)) return day;
    }
    // Leaves before `current` is moved beyond `end`. A start after the end never enters the loop
    // and sends no request.
    if (window_end == end) break;
    current = time::Date{sys_days(window_end) + days(1)};
  }
  return std::nullopt;
}

}  // namespace halvo::oura
