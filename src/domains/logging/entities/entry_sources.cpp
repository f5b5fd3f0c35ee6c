#include "domains/logging/entities/entry_sources.h"

#include "support/time/clock.h"
#include "support/uuid.h"

namespace halvo::log {

std::string new_entry_id() { return uuid::new_v4_fast().to_string(); }

Timestamp entry_clock_now() { return time::system_clock().now(); }

}  // namespace halvo::log
