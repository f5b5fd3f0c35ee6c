#pragma once
// The settings every statement of the pool runs under: DateStyle "ISO, MDY"
// and TimeZone UTC (so dates and times travel as ISO text in UTC, whatever
// the server's or the database's own defaults), and the statement time limit.
//
// They are made inside each transaction, with set_config(..., true), not for
// the session: a connection pooler in transaction mode hands every
// transaction to whichever server session is free, and a pooler refuses or
// drops session settings sent at start-up (the startup parameter
// "options"). The pool sends this statement in the same round trip as the
// first statement of each transaction.
#include <chrono>
#include <optional>
#include <string>

namespace halvo::db {

// A statement (no parameters) that makes the settings for the current
// transaction; without a statement limit the session's own stays.
std::string session_settings_sql(std::optional<std::chrono::milliseconds> statement_timeout);

}  // namespace halvo::db
