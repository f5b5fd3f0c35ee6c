#pragma once
// Severity of a log line, ordered debug < info < warn < error.
#include <cstdint>
#include <optional>
#include <string_view>

namespace halvo::log {

enum class LogLevel : std::uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// "debug", "info", "warn", "error".
std::string_view log_level_name(LogLevel level);

// Lenient reading of a caller's level text: any letter case, "warning" means warn.
std::optional<LogLevel> parse_log_level(std::string_view text);

// Strict reading of a wire name (exact, case-sensitive, no "warning").
std::optional<LogLevel> log_level_from_name(std::string_view name);

}  // namespace halvo::log
