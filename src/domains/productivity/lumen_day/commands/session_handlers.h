#pragma once
// The commands on the running session that the session manager
// (`sessionManager`) holds, mirrored to the hosted table `sessions`. Each does
// its in-memory part under the manager's lock first and its database part
// after releasing it; a failure of the database part leaves the in-memory part done.
#include <string>

#include "domains/productivity/lumen_day/core/session_manager.h"
#include "platform/shell/handle.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::lumen_day {

// Ends an active row of the other type first; refuses while one of the same type is active.
Result<std::string> start_routine_session(const Outside& outside,
                                          const shell::Managed<SessionManager>& manager, SessionType type);
Result<std::string> complete_step(const Outside& outside,
                                  shell::Managed<SessionManager> manager, shell::App&, std::string step);
Result<std::string> finish_session(const Outside& outside, shell::Managed<SessionManager> manager, shell::App&);
// A stopped session leaves no row behind.
Result<std::string> stop_session(const Outside& outside, shell::Managed<SessionManager> manager, shell::App&);
// Pauses or resumes.
Result<std::string> set_session_state(const Outside& outside,
                                      const shell::Managed<SessionManager>& manager, SessionState state);

Result<std::string> get_current_session(shell::Managed<SessionManager> manager);
// The copy, the progress and the duration of one moment.
Result<std::string> get_session_status(shell::Managed<SessionManager> manager);
Result<std::string> get_session_progress(shell::Managed<SessionManager> manager);
Result<std::string> get_session_duration(shell::Managed<SessionManager> manager);

// The table is asked; the manager is not. A failed query answers false.
Result<std::string> has_active_session(const Outside& outside, shell::App&);
// Fills an empty manager with the table's active session; a session the
// manager already holds stays. Answers the table's session either way.
Result<std::string> load_active_session(const Outside& outside, shell::Managed<SessionManager> manager, shell::App&);

// A fresh evening session's written form (stamped by the room's clock), as a
// JSON string; neither held nor stored.
Result<std::string> debug_session_type(const Outside& outside);

}  // namespace halvo::lumen_day
