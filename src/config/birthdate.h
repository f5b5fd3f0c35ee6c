#pragma once
// The user's birthdate in the store file user_settings.json under the key
// "birthdate": saved as the text given (unchecked), read back as a date of the
// pattern "%Y-%m-%d". Neither operation prints or logs.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/time/types.h"

namespace halvo::config {

inline constexpr std::string_view kUserSettingsFile = "user_settings.json";

// Stores `date` as a JSON string and saves; the store's error text unchanged on failure.
Status save_birthdate(const std::string& date);

// The stored date; none when the key is absent or not a JSON string. Errors:
// the store's text, or "Invalid date format: " + the reason.
Result<std::optional<time::Date>> read_birthdate();

// Command answers: "null" / the date as a JSON string ("1990-05-17") or null.
Result<std::string> save_birthdate_cmd(const std::string& date);
Result<std::string> get_birthdate_cmd();

}  // namespace halvo::config
