#include "domains/logging/entities/log_entry.h"

#include "domains/logging/entities/entry_sources.h"

namespace halvo::log {

LogEntry new_log_entry(LogLevel level, LogScope scope, std::string message) {
  LogEntry e;
  e.id = new_entry_id();
  e.timestamp = entry_clock_now();
  e.level = level;
  e.domain = scope.domain;
  e.scope = std::move(scope);
  e.message = std::move(message);
  return e;
}

LogEntry new_log_entry_in_domain(LogLevel level, LogDomain domain, std::string message) {
  LogScope scope;
  scope.domain = std::move(domain);
  return new_log_entry(level, std::move(scope), std::move(message));
}

void fill_log_entry(LogEntry& e, LogLevel level, std::optional<std::string_view> domain, std::optional<std::string>& module,
                    std::optional<std::string>& file, std::optional<std::string>& function, std::string& message,
                    json::Value& context) {
  e.id = new_entry_id();
  e.timestamp = entry_clock_now();
  e.level = level;
  e.domain = domain ? parse_log_domain(*domain) : LogDomain(DomainKind::System);
  e.scope.domain = e.domain;
  e.scope.module = std::move(module);
  e.scope.file = std::move(file);
  e.scope.function = std::move(function);
  e.message = std::move(message);
  if (context.is_object()) e.context = std::move(context);
}

LogEntry create_log_entry(std::optional<std::string_view> level, std::optional<std::string_view> domain,
                          std::optional<std::string> module, std::optional<std::string> file,
                          std::optional<std::string> function, std::string message, json::Value context) {
  LogLevel lv = LogLevel::Info;
  if (level)
    if (auto parsed = parse_log_level(*level)) lv = *parsed;
  LogEntry e;
  fill_log_entry(e, lv, domain, module, file, function, message, context);
  return e;
}

}  // namespace halvo::log
