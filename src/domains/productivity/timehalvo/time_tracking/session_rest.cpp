/*
 * Builds the REST client for the session commands from connection settings loaded anew on each
 * call, and the origin their log lines carry.
 */
#include "domains/productivity/timehalvo/time_tracking/session_rest.h"

#include "config/connection_store.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::time_tracking {

Result<rest::RestClient> session_client(const Outside& outside) {
  // A failed load returns here, before any client exists.
  HALVO_ASSIGN_OR_RETURN(auto settings, config::load_supabase_config());
  return rest::RestClient(std::move(settings.url), std::move(settings.key), outside.http());
}

log::Origin origin(std::string_view operation) {
  return log::Origin{.module = "timehalvo", .file = std::string(operation), .function = std::string(operation)};
}

}  // namespace halvo::time_tracking
