#include "domains/logging/entities/log_level.h"

#include "support/text/text.h"

namespace halvo::log {

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "info";
}

std::optional<LogLevel> log_level_from_name(std::string_view name) {
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warn") return LogLevel::Warn;
  if (name == "error") return LogLevel::Error;
  return std::nullopt;
}

std::optional<LogLevel> parse_log_level(std::string_view text) {
  if (auto exact = log_level_from_name(text)) return exact;  // the usual case, without case mapping
  auto lower = text::to_lower(text);
  if (lower == "warning") return LogLevel::Warn;
  return log_level_from_name(lower);
}

}  // namespace halvo::log
