#pragma once
// One structured log line. Entries are built by the log call, kept by the log store, emitted
// to the window as `log-event` and answered by the log commands, always in the JSON form of
// log_entry_json().
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domains/logging/entities/log_domain.h"
#include "domains/logging/entities/log_level.h"
#include "support/json/value.h"
#include "support/time/types.h"

namespace halvo::log {

// The shared instant, so that any time the readers take (a filter's 2300-01-01 too) is held.
using Timestamp = time::Instant;

// Where an entry comes from; `domain` always equals the entry's own domain.
struct LogScope {
  LogDomain domain;
  std::optional<std::string> module;
  std::optional<std::string> file;
  std::optional<std::string> function;
  std::optional<std::uint32_t> line;
};

struct LogEntry {
  std::string id;  // lower-case hyphenated v4 UUID; kept by copies
  Timestamp timestamp{};
  LogLevel level = LogLevel::Info;
  LogDomain domain;
  LogScope scope;
  std::string message;
  json::Value context = json::Value::object();  // always an object
  std::string source = "backend";
  std::optional<std::string> session_id;
  std::optional<std::string> request_id;
  std::optional<std::string> component;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::string> stack_trace;
};

// A fresh entry: new id, the current UTC time, empty context, source "backend".
LogEntry new_log_entry(LogLevel level, LogScope scope, std::string message);
LogEntry new_log_entry_in_domain(LogLevel level, LogDomain domain, std::string message);

// The constructor behind the log call: an absent or unknown level gives info, an absent domain
// system, an unknown domain text a custom domain. A context that is an object replaces the
// empty one; any other value is ignored.
LogEntry create_log_entry(std::optional<std::string_view> level, std::optional<std::string_view> domain,
                          std::optional<std::string> module, std::optional<std::string> file,
                          std::optional<std::string> function, std::string message,
                          json::Value context = nullptr);

// What create_log_entry does, into a default-constructed entry that already has its place (the
// log call builds the entry where the store will keep it). The optionals, the message and the
// context are moved from.
void fill_log_entry(LogEntry& entry, LogLevel level, std::optional<std::string_view> domain, std::optional<std::string>& module,
                    std::optional<std::string>& file, std::optional<std::string>& function, std::string& message,
                    json::Value& context);

// The entry's JSON text: keys id, timestamp, level, domain, scope, message, context, source,
// session_id, request_id, component, duration_ms, stack_trace, in this order; absent values
// as null; a custom domain as {"custom": text}. (Its record description: log_entry_json.h.)
std::string log_entry_json(const LogEntry& entry);

// RFC 3339 UTC text with "Z" and 0, 3, 6 or 9 fraction digits, the fewest that hold the time.
std::string timestamp_text(Timestamp t);

}  // namespace halvo::log
