#include <date/date.h>

#include "domains/logging/entities/log_entry.h"

namespace halvo::log {
namespace {

template <class T>
nlohmann::ordered_json opt(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string timestamp_text(Timestamp t) {
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto ns = (t - secs).count();
  std::string out = date::format("%Y-%m-%dT%H:%M:%S", secs);
  if (ns != 0) {
    char digits[10];
    std::snprintf(digits, sizeof digits, "%09lld", static_cast<long long>(ns));
    int len = 9;
    if (ns % 1000000 == 0) len = 3;
    else if (ns % 1000 == 0) len = 6;
    out += '.';
    out.append(digits, static_cast<std::size_t>(len));
  }
  out += 'Z';
  return out;
}

nlohmann::ordered_json log_domain_value(const LogDomain& domain) {
  if (domain.is_custom()) return nlohmann::ordered_json{{"custom", domain.custom_text()}};
  return std::string(log_domain_name(domain));
}

nlohmann::ordered_json log_entry_value(const LogEntry& e) {
  nlohmann::ordered_json scope = nlohmann::ordered_json::object();
  scope["domain"] = log_domain_value(e.scope.domain);
  scope["module"] = opt(e.scope.module);
  scope["file"] = opt(e.scope.file);
  scope["function"] = opt(e.scope.function);
  scope["line"] = opt(e.scope.line);
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = e.id;
  j["timestamp"] = timestamp_text(e.timestamp);
  j["level"] = std::string(log_level_name(e.level));
  j["domain"] = log_domain_value(e.domain);
  j["scope"] = std::move(scope);
  j["message"] = e.message;
  j["context"] = nlohmann::ordered_json::parse(e.context.dump());
  j["source"] = e.source;
  j["session_id"] = opt(e.session_id);
  j["request_id"] = opt(e.request_id);
  j["component"] = opt(e.component);
  j["duration_ms"] = opt(e.duration_ms);
  j["stack_trace"] = opt(e.stack_trace);
  return j;
}

std::string log_entry_json(const LogEntry& entry) {
  return log_entry_value(entry).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace halvo::log
