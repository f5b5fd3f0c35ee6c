#pragma once
// The nine Yazio nutrition commands. Each call reads the stored credentials
// anew and builds its own client, so it signs in once at its first request.
// Answers are the commands' own JSON objects (no envelope).
#include <optional>
#include <string>

#include "domains/health/yazio/api/yazio_settings.h"
#include "support/result.h"

namespace halvo::yazio {

// {"success":bool,"message":"..."}: "No credentials stored", "Connection
// successful!" or "Connection failed: Authentication failed: " + the login's
// text. Fails only when the store cannot be opened.
Result<std::string> test_yazio_connection(const YazioOptions& options);

// The day's energy per meal and in total, the goal and what remains, water and
// steps. Errors: the store's, the missing-credentials text, the date text,
// "Failed to get daily summary: " + the client's text.
Result<std::string> get_yazio_daily_calories(const std::optional<std::string>& date, const YazioOptions& options);
// The day's seven goals; "Failed to get goals: " + the client's text.
Result<std::string> get_yazio_goals(const std::optional<std::string>& date, const YazioOptions& options);
// The day's consumed items with product name and calories, one product request
// per item in list order; "Failed to get consumed items: ", "Failed to get
// product details for <id>: " + the client's text.
Result<std::string> fetch_consumed_items(const std::optional<std::string>& date, const YazioOptions& options);

}  // namespace halvo::yazio
