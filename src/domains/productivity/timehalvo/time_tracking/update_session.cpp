#include <fmt/format.h>

#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"
#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "domains/productivity/timehalvo/time_tracking/session_rest.h"
#include "platform/shell/events.h"
#include "support/result.h"

namespace halvo::time_tracking {
namespace {

// The id of the newest open row, or none when there is no open row.
Result<std::optional<std::string>> newest_open_row(const rest::RestClient& client) {
  auto request = client.get(fmt::format("{}?end_time={}&order={}&limit={}", kTablePath, rest::query_value("is.null"),
                                        rest::query_value("created_at.desc"), rest::query_value("1")));
  HALVO_ASSIGN_OR_RETURN(auto response, client.send_checked(request));
  auto rows = json::parse(response.text());
  if (!rows) return fail(rows.error().context("Failed to parse response: "));
  if (!rows->is_array() || rows->empty() || !rows->front().is_object()) return std::optional<std::string>{};
  const auto& first = rows->front();
  auto id = first.find("id");
  if (id == first.end()) return std::optional<std::string>{};
  if (id->is_string()) return std::optional<std::string>(id->get<std::string>());
  // A numeric key is named by its text; anything else names no row.
  if (id->is_number()) return std::optional<std::string>(json::write(*id));
  return std::optional<std::string>{};
}

}  // namespace

Result<std::string> write_session_end(const Outside& outside, std::optional<std::string> id, std::string end_time,
                                      std::optional<std::string> notes) {
  HALVO_ASSIGN_OR_RETURN(auto client, session_client(outside));

  std::string row_id;
  if (id) {
    row_id = std::move(*id);
  } else {
    HALVO_ASSIGN_OR_RETURN(auto found, newest_open_row(client));
    if (!found) return fail("No active session found");
    row_id = std::move(*found);
  }

  json::OrderedValue body = json::OrderedValue::object();
  body["end_time"] = std::move(end_time);
  body["notes"] = notes ? json::OrderedValue(std::move(*notes)) : json::OrderedValue(nullptr);
  auto request = client.patch(fmt::format("{}?id={}", kTablePath, rest::query_value(fmt::format("eq.{}", row_id))),
                               json::write(body));
  // The changed rows come back, so an id that names no row is not taken for success.
  request.header("Prefer", "return=representation");
  HALVO_ASSIGN_OR_RETURN(auto response, client.send_checked(request));
  auto rows = json::parse(response.text());
  if (!rows) return fail(rows.error().context("Failed to parse response: "));
  if (!rows->is_array()) return fail("Failed to parse response: expected the updated rows, got " + json::describe(*rows));
  if (rows->empty()) return fail("No session found");
  return row_id;
}

Result<std::string> update_tracking_session(const Outside& outside, std::optional<std::string> id, std::string end_time,
                                            std::optional<std::string> notes) {
  HALVO_ASSIGN_OR_RETURN(auto row_id, write_session_end(outside, std::move(id), std::move(end_time), std::move(notes)));
  shell::emit("tracking_stopped", json::quote(row_id));
  (void)buzzer_leds()->switch_off();  // the dial may be absent; the session is stopped all the same
  return std::string("Session updated successfully");
}

}  // namespace halvo::time_tracking
