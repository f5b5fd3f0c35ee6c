#pragma once
// The session inputs. They go straight to the table: the session manager is
// neither asked nor changed, and the session itself is not looked up. A
// session id that is no UUID fails with "Invalid session_id format: " + the reason.
#include <string>

#include "domains/productivity/lumen_day/backend/session_inputs.h"
#include "platform/shell/handle.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::lumen_day {

// Stored with the session id in its canonical text.
Result<std::string> save_session_input_cmd(const Outside& outside, shell::App&, SessionInput input);
// The filter carries the id as the caller wrote it.
Result<std::string> get_session_inputs_cmd(const Outside& outside, shell::App&, std::string session_id);

}  // namespace halvo::lumen_day
