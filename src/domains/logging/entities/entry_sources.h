#pragma once
// Where a new entry gets its identifier and its time.
#include <string>

#include "domains/logging/entities/log_entry.h"

namespace halvo::log {

// A fresh random version-4 UUID, lower-case and hyphenated (36 characters).
std::string new_entry_id();

// The current UTC time.
Timestamp entry_clock_now();

}  // namespace halvo::log
