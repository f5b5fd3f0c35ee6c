#pragma once
// What the user wrote or picked during a step, one row of the hosted table
// `session_inputs` per answer, tied to its session by the session's id. The
// texts are the front end's; only the session id is checked (as UUID text).
//
// Written: {"id" (left out when none), "session_id", "step", "input_type",
// "value", "meta" (left out when none)}. Read: that object (unknown keys
// ignored) or an array of the six values in field order.
#include <optional>
#include <string>
#include <vector>

#include "domains/productivity/lumen_day/backend/supabase.h"
#include "domains/productivity/lumen_day/models/session.h"
#include "platform/shell/arg_reader.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::lumen_day {

struct SessionInput {
  std::optional<uuid::Uuid> id;
  std::string session_id;
  std::string step;
  std::string input_type;
  std::string value;
  std::optional<json::Value> meta;
};

// The command argument: as the reader above, except that the array form
// needs its first element to be UUID text.
Result<SessionInput> read_session_input_argument(const json::Value& v);

// POST /session_inputs. Error: "Failed to save session input: <status> - <body>".
Status insert_session_input(const SupabaseClient& client, const SessionInput& input);

// GET of the inputs whose session_id equals `session_id` as given. Errors:
// "Failed to get session inputs: <status>", or the decoding text of an answer
// that is no array of inputs.
Result<std::vector<SessionInput>> get_session_inputs(const SupabaseClient& client, std::string_view session_id);

// The same for a session's id, oldest input first; rows that do not read are
// dropped. Errors: "Failed to get session inputs: <status> - <body>", or the
// decoding text of an answer that is no array.
Result<std::vector<SessionInput>> get_ordered_session_inputs(const SupabaseClient& client, const uuid::Uuid& id);

}  // namespace halvo::lumen_day

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, SessionInput,
                            field("id", &C::id)
                                .read_with(&halvo::lumen_day::read_optional_uuid_field)
                                .write_with(&halvo::lumen_day::optional_uuid_field_value)
                                .skip_if_none(),
                            HALVO_FIELDS(session_id, step, input_type, value), field("meta", &C::meta).skip_if_none());

template <>
struct halvo::shell::ArgReader<halvo::lumen_day::SessionInput> {
  static Result<halvo::lumen_day::SessionInput> read(const json::Value& v) {
    return halvo::lumen_day::read_session_input_argument(v);
  }
};
