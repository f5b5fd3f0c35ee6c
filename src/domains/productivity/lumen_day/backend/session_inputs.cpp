/*
 * Saves a step's answers to the hosted table and reads them back by session, and reads the same
 * record from a command argument. The two reads differ in strictness: get_session_inputs decodes
 * the whole answer at once and fails if one row does not fit, while get_ordered_session_inputs
 * decodes row by row and keeps those that do.
 */
#include "domains/productivity/lumen_day/backend/session_inputs.h"

#include <fmt/format.h>

#include "support/result.h"

namespace halvo::lumen_day {
namespace {

constexpr std::string_view kInputs = "/session_inputs";

}  // namespace

Result<SessionInput> read_session_input_argument(const json::Value& v) {
  // Only the error of this check counts; its value is dropped. It stops an array such as [null,
  // ...], where the id is not text. A string in first place, an object and an empty array go
  // straight to the record's reader.
  if (v.is_array() && !v.empty() && !v.front().is_string())
    HALVO_TRY(read_uuid_field(v.front()));
  return json::from_value<SessionInput>(v);
}

Status insert_session_input(const SupabaseClient& client, const SessionInput& input) {
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.post(kInputs, json::to_text(input))));
  if (!response.success()) return fail(status_body_failure("Failed to save session input: ", response));
  return {};
}

Result<std::vector<SessionInput>> get_session_inputs(const SupabaseClient& client, std::string_view session_id) {
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.get(fmt::format("{}?session_id=eq.{}", kInputs, session_id))));
  if (!response.success()) return fail(status_failure("Failed to get session inputs: ", response));
  auto inputs = json::from_text<std::vector<SessionInput>>(response.text());
  if (!inputs) return fail(http::decode_error(inputs.error()));
  return std::move(*inputs);
}

Result<std::vector<SessionInput>> get_ordered_session_inputs(const SupabaseClient& client, const uuid::Uuid& id) {
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(
      client.rest.get(fmt::format("{}?session_id=eq.{}&order=created_at.asc", kInputs, id.to_string()))));
  if (!response.success()) return fail(status_body_failure("Failed to get session inputs: ", response));
  // The rows are first read as plain JSON values, so the call fails only when the answer is no
  // array, and a bad row costs just itself.
  auto rows = json::from_text<std::vector<json::Value>>(response.text());
  if (!rows) return fail(http::decode_error(rows.error()));
  std::vector<SessionInput> inputs;
  for (const auto& row : *rows)
    if (auto input = json::from_value<SessionInput>(row)) inputs.push_back(std::move(*input));
  return inputs;
}

}  // namespace halvo::lumen_day

// Provides the JSON code that the header declares as extern for this record.
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::SessionInput);
